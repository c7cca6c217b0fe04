// Song selection on a headless game with custom song folders made in the test.
#include "engine/Error.hpp"
#include "engine/audio/AudioStream.hpp"
#include "engine/ui/Button.hpp"
#include "screens/SceneChanger.hpp"
#include "screens/SelectSongScr.hpp"
#include "screens/UniversalErrorMsg.hpp"
#include "screens/element_HelpScreen.hpp"
#include "scripts/Audio.hpp"
#include "scripts/SaveData.hpp"
#include "support/AudioFixtures.hpp"
#include "support/GameFixture.hpp"
#include "support/SongFolderBuilder.hpp"

#include <cmath>

using test_support::GameFixture;
using test_support::song_ini;
using test_support::SongFolderBuilder;

// Most tests here follow one path: start() boots a game with a player record and writes numbered
// song folders, open() switches to the selection screen, and simulated presses then change what
// its slots, texts and buttons report. The order matters, because the screen works from the
// folders and from the record, mode and difficulty held in game->vars when it opens.
// give_previews() therefore goes between the two, adding audio to folders that start() made. Tests
// that change folders or the record afterwards open the screen again and take the new pointer,
// since the earlier one refers to the replaced screen.
class SelectSongTest : public GameFixture {
protected:
    // A game with a save, the custom mode and the tutorial already seen.
    void start(int songs, bool tutorial_seen = true)
    {
        // Booting comes first because everything below writes into game->vars, including the
        // player record and the user path.
        boot_with_new_player("Tester");
        game->vars.player["tutos"]["selectsong"] = tutorial_seen;
        game->vars.current_mode = "custom_songs";
        SongFolderBuilder b(game->vars.user_path_root + "/songs");
        for (int i = 0; i < songs; ++i) {
            char dirname[16];
            // Two digits keep name order equal to number order: song02 sorts before song10, while
            // song2 would sort after it.
            std::snprintf(dirname, sizeof dirname, "song%02d", i);
            // The last four numbers are the levels for difficulties 0 to 3. Song 0 gets level 0
            // for difficulty 3, which the confirm button test relies on; the other songs get 4
            // there.
            b.song(dirname, song_ini("id" + std::to_string(i), "Song " + std::to_string(i), 1, 2, 3, i == 0 ? 0 : 4));
        }
    }
    SelectSongScr* open()
    {
        // A non-fatal check, since GoogleTest's ASSERT macros only work in functions that return
        // void. On failure the cast below may return null, which some callers assert against.
        EXPECT_EQ(game->replace_screen("SelectSongScr"), 0);
        frames(2);
        return dynamic_cast<SelectSongScr*>(game->current_screen());
    }
    // A preview.ogg for each of the first songs, each its own tone, long enough not to loop while
    // a test runs.
    void give_previews(int songs)
    {
        SongFolderBuilder b(game->vars.user_path_root + "/songs");
        for (int i = 0; i < songs; ++i) {
            char dirname[16];
            // This pattern must match the one in start(), or the preview would land outside the
            // song's own folder.
            std::snprintf(dirname, sizeof dirname, "song%02d", i);
            b.file(dirname, "preview.ogg", preview_bytes(i));
        }
    }
    // Encodes each tone once per process and keeps it, so a later comparison gets the very bytes
    // that were written to disk. A returned reference holds only until a call for a higher song
    // number, because growing the outer vector can move its elements.
    static const std::vector<std::uint8_t>& preview_bytes(int song)
    {
        static std::vector<std::vector<std::uint8_t>> made;
        while (int(made.size()) <= song) {
            // The current size is the number of the song about to be made, so song 0 gets 220 Hz
            // and song 1 gets 330 Hz.
            const double hz = 220.0 + 110.0 * double(made.size());
            made.push_back(audio_fixtures::encode_ogg_vorbis(
                audio_fixtures::sine_float(kPreviewSeconds * 11025, 11025, 1, hz, 0.3), 11025, 1));
        }
        return made[std::size_t(song)];
    }
    // Sets the encoded length and also the limit that the band choice test checks before it trusts
    // a position.
    static constexpr int kPreviewSeconds = 20;
};

TEST_F(SelectSongTest, TenSongsAtTheFirstPositionWrapInTheSlots)
{
    start(10);
    SelectSongScr* s = open();
    ASSERT_NE(s, nullptr);
    // Slot 4 holds the selected song and the others count from it, modulo the list size. With
    // position 0 of 10, slot 1 is -3, which wraps to 7, and slot 7 is 3.
    const char* expected[7] = {"Song 7", "Song 8", "Song 9", "Song 0", "Song 1", "Song 2", "Song 3"};
    for (int slot = 1; slot <= 7; ++slot) EXPECT_EQ(s->slot_text(slot), expected[slot - 1]) << slot;
    press("ui_up");
    EXPECT_EQ(s->slot_text(4), "Song 9");
    EXPECT_EQ(game->vars.player["custom_songs_index_selected"], 9);
}

TEST_F(SelectSongTest, OneSongFillsEverySlotAndStaysSelected)
{
    start(1);
    SelectSongScr* s = open();
    for (int slot = 1; slot <= 7; ++slot) EXPECT_EQ(s->slot_text(slot), "Song 0");
    press("ui_down");
    EXPECT_EQ(s->position(), 0);
    EXPECT_EQ(s->slot_text(4), "Song 0");
}

TEST_F(SelectSongTest, AStoredPositionPastTheListShowsTheFirstSong)
{
    start(3);
    // Three songs allow positions 0 to 2, so 12 is out of range. It has to be stored before the
    // screen opens, as does the console capture, because the correction and its message happen
    // during opening.
    game->vars.player["custom_songs_index_selected"] = 12;
    capture_console();
    SelectSongScr* s = open();
    EXPECT_EQ(s->position(), 0);
    EXPECT_EQ(game->vars.player["custom_songs_index_selected"], 0);
    EXPECT_NE(std::find(console.begin(), console.end(), "fuera de index al iniciar escaneo"), console.end());
    press("ui_down");
    EXPECT_EQ(s->slot_text(4), "Song 1");
}

TEST_F(SelectSongTest, LevelZeroDisablesConfirmUntilAnotherDifficulty)
{
    start(2);
    game->vars.player["selected_diff"] = 3;  // Pro: song 0 has level 0 there
    SelectSongScr* s = open();
    // Level 0 is printed like any other level, padded to two digits; the disabled confirm button
    // is what sets it apart.
    EXPECT_EQ(s->level_text(), "Lvl 00");
    EXPECT_FALSE(s->confirm_enabled());
    press("ui_right");  // Pro wraps to Easy
    EXPECT_EQ(game->vars.player["selected_diff"], 0);
    EXPECT_EQ(s->level_text(), "Lvl 01");
    EXPECT_TRUE(s->confirm_enabled());
}

TEST_F(SelectSongTest, BestScoreAndFullComboOfTheChosenDifficulty)
{
    start(2);
    game->vars.player["selected_diff"] = 2;
    SelectSongScr* s0 = open();
    ASSERT_NE(s0, nullptr);
    // A reference into the live record, so the two writes below reach it directly. Index 2 is the
    // difficulty selected above, and the second open() shows the values.
    Json& rec = game->vars.player["custom_songs_db"]["id0"];
    rec["score"][2] = 912345;
    rec["full_combo"][2] = true;
    SelectSongScr* s = open();
    EXPECT_EQ(s->score_text(), "00912345");
    EXPECT_EQ(s->fc_text(), "FC");
    // Moves to difficulty 1, which has no result: the score is still eight digits, and the full
    // combo text is three spaces rather than empty.
    press("ui_left");
    EXPECT_EQ(s->score_text(), "00000000");
    EXPECT_EQ(s->fc_text(), "   ");
}

// A custom song that stays locked until chapter 3 of story 1 has been read.
void add_locked_song(const std::string& songs_dir)
{
    std::string ini = song_ini("locked", "Locked Song");
    // Inserting before the [diff] header puts the key in the section above it. The header must
    // exist, since insert throws when find returns npos.
    ini.insert(ini.find("[diff]"), "lock_id = \"1_3\"\n");
    SongFolderBuilder(songs_dir).song("locked", ini);
}

TEST_F(SelectSongTest, ALockedSongOffersTheStoryUntilItsChapterIsRead)
{
    start(0);
    add_locked_song(game->vars.user_path_root + "/songs");
    // The folder name "open" sorts after "locked", so the locked song is at position 0 and
    // selected on opening.
    SongFolderBuilder(game->vars.user_path_root + "/songs").song("open", song_ini("open", "Open Song"));
    SelectSongScr* s = open();
    ASSERT_TRUE(s->lock_notice_shown());
    // The lock id "1_3" is story then chapter, while the message takes the chapter first.
    EXPECT_EQ(s->lock_text(), game->translation.tr_format("YOUHAVETOREAD", {"3", "1"}));
    EXPECT_TRUE(s->confirm_enabled());  // the notice does not change the confirm button
    EXPECT_TRUE(game->vars.song_to_play_data.id.empty());

    // The notice leaves the list as it was: it still moves through its own songs.
    press("ui_down");
    EXPECT_EQ(s->slot_text(4), "Open Song");
    press("ui_up");
    EXPECT_EQ(s->slot_text(4), "Locked Song");
    EXPECT_EQ(game->current_screen(), s);

    game->vars.player["story_chapters_readed"].push_back("1_3");
    s = open();
    EXPECT_FALSE(s->lock_notice_shown());
}

TEST_F(SelectSongTest, TheStoryModeIsSetWhenTheStoryScreenReallyOpens)
{
    start(0);
    add_locked_song(game->vars.user_path_root + "/songs");
    // Registers a bare Screen under the name that accept leads to, so the scene change can run to
    // its end. This must precede the press.
    game->screens.add("SelectStory", [](Game& g) { return std::make_unique<Screen>(g, "SelectStory"); });
    SelectSongScr* s = open();
    ASSERT_TRUE(s->lock_notice_shown());
    press("ui_accept");
    EXPECT_FALSE(game->error_msg->is_shown());
    EXPECT_TRUE(game->scene_changer->changing_scene);
    // The mode has already switched while the scene change is still running.
    EXPECT_EQ(game->vars.current_mode, "story");
    // The frame limit turns a change that does not finish into a failed check below instead of an
    // endless loop.
    for (int i = 0; i < 600 && game->scene_changer->changing_scene; ++i) frames(1);
    EXPECT_EQ(game->current_screen_name(), "SelectStory");
}

TEST_F(SelectSongTest, AModeWithoutASongListIsAnEmptyListThatIgnoresMoves)
{
    start(3);
    for (const char* mode : {"story", "gacha"}) {
        SCOPED_TRACE(mode);
        game->vars.current_mode = mode;
        SelectSongScr* s = open();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->title_text(), game->translation.tr("EMPTYLIST"));
        // The title reports an empty list, but the panel stays hidden, unlike for an empty custom
        // song folder.
        EXPECT_FALSE(s->empty_panel_shown());
        EXPECT_FALSE(game->error_msg->is_shown());
        press("ui_down");
        press("ui_up");
        press("ui_accept");
        EXPECT_EQ(game->current_screen(), s);
        EXPECT_FALSE(game->scene_changer->changing_scene);
        // contains() is used because indexing a mutable JSON object with a missing key would
        // create the entry being tested for.
        EXPECT_FALSE(game->vars.scanned_songs.contains(mode));
    }
}

TEST_F(SelectSongTest, TheListKeepsTheSongSetItOpenedWith)
{
    start(3);
    SelectSongScr* s = open();
    game->vars.current_mode = "story";  // changed under the open list
    press("ui_down");
    EXPECT_EQ(s->slot_text(4), "Song 1");
    EXPECT_EQ(s->slot_text(5), "Song 2");
    // The position goes under the set the list opened with, even though current_mode now says
    // "story".
    EXPECT_EQ(game->vars.player["custom_songs_index_selected"], 1);
    press("ui_accept");
    EXPECT_EQ(game->vars.song_to_play_data.id, "id1");
    EXPECT_EQ(game->vars.song_to_play_data.setlist, "custom_songs");
}

TEST_F(SelectSongTest, ConfirmFillsTheSongToPlayAndKeepsThePreview)
{
    start(2);
    SelectSongScr* s = open();
    press("ui_down");
    press("ui_accept");
    const SongToPlay& p = game->vars.song_to_play_data;
    EXPECT_EQ(p.id, "id1");
    EXPECT_EQ(p.name, "Song 1");
    EXPECT_EQ(p.namedir, "song01");
    EXPECT_NE(p.midi.find("song01/notes.mid"), std::string::npos);
    EXPECT_TRUE(game->scene_changer->changing_scene);
    (void)s;
}

TEST_F(SelectSongTest, EmptyCustomFolderShowsThePanelAndIsScannedAgainNextVisit)
{
    start(0);
    SelectSongScr* s = open();
    EXPECT_TRUE(s->empty_panel_shown());
    EXPECT_EQ(s->title_text(), game->translation.tr("EMPTYLIST"));
    // A scan that finds nothing leaves a boolean here instead of a song table, and the next visit
    // scans the folder again.
    EXPECT_TRUE(game->vars.scanned_songs["custom_songs"].is_boolean());
    SongFolderBuilder(game->vars.user_path_root + "/songs").song("late", song_ini("late", "Late Song"));
    s = open();
    EXPECT_FALSE(s->empty_panel_shown());
    EXPECT_EQ(s->slot_text(4), "Late Song");
}

TEST_F(SelectSongTest, FirstVisitOpensTheHelpPagesAndSavesTheFlag)
{
    start(2, false);
    open();
    EXPECT_TRUE(game->vars.player["tutos"]["selectsong"].get<bool>());
    // A second Vars, loaded from the same user folder, shows that the flag reached the save on
    // disk and not just memory.
    Vars reloaded;
    reloaded.user_path_root = game->vars.user_path_root;
    ASSERT_EQ(SaveData(reloaded, &game->resources).load_savedata(), engine::OK);
    EXPECT_TRUE(reloaded.player["tutos"]["selectsong"].get<bool>());
    press("ui_down");  // ignored while the pages are open
    auto* s = dynamic_cast<SelectSongScr*>(game->current_screen());
    EXPECT_EQ(s->position(), 0);
}

TEST_F(SelectSongTest, HelpPagerOfThreePagesStepsAndClosesOnTheLast)
{
    boot();
    auto* help = game->screen_layer->add<element_HelpScreen>(*game, "TUTO_HOWPLAY_TITLE");
    for (int i = 1; i <= 3; ++i) help->add_page("HELP_HOWPLAY_" + std::to_string(i));
    int closed = 0;
    help->closed.connect([&] { ++closed; });
    help->show();
    EXPECT_TRUE(help->prev_button()->disabled);
    EXPECT_EQ(help->next_button()->text, game->tr("NEXT"));
    help->action_next();
    help->action_next();
    // Pages count from 0, so two steps from the first of three pages reach index 2, the last.
    EXPECT_EQ(help->current_page(), 2);
    EXPECT_TRUE(help->last_page());
    EXPECT_EQ(help->next_button()->text, game->tr("CLOSE"));
    help->action_next();
    EXPECT_FALSE(help->is_shown());
    EXPECT_EQ(closed, 1);
    // Closing help that is already closed does not emit the signal again, so the count stays at 1.
    help->action_close();
    EXPECT_EQ(closed, 1);
}

TEST_F(SelectSongTest, ThePreviewGoesOnThroughBandChoiceAndBackAndChangesWithTheSong)
{
    start(2);
    give_previews(2);
    game->vars.player["tutos"]["beforeselectsong"] = true;
    open();
    seconds(1.0);
    ASSERT_TRUE(game->audio->preview_playing());
    // Holding the stream keeps it alive, so a new stream cannot reuse its address and pass the
    // pointer comparison below.
    const auto stream = game->audio->preview_stream();
    // The clock time at which the preview was at position zero. At time 5.0 and position 0.8 this
    // is 4.2, and unbroken playback keeps the position equal to now minus 4.2; a pause or restart
    // makes it fall behind.
    const double started = app->now() - game->audio->preview_position();
    const auto heard_since_start = [&] { return app->now() - started; };

    press("ui_accept");
    ASSERT_EQ(after_change(), "SelectBandToPlay");
    seconds(0.5);
    press("ui_cancel");
    ASSERT_EQ(after_change(), "SelectSongScr");
    ASSERT_LT(heard_since_start(), kPreviewSeconds);  // so the position has not wrapped
    // The very stream that played before, at the position it had come to, not started again.
    EXPECT_EQ(game->audio->preview_stream().get(), stream.get());
    EXPECT_TRUE(game->audio->preview_playing());
    EXPECT_NEAR(game->audio->preview_position(), heard_since_start(), 0.05);

    // Another song is another preview, from its beginning.
    press("ui_down");
    ASSERT_NE(game->audio->preview_stream().get(), stream.get());
    EXPECT_TRUE(game->audio->preview_stream()->encoded_bytes() == preview_bytes(1));
    // The old stream was more than 1.5 seconds in, so a position this small shows that the new one
    // began at its start.
    EXPECT_LT(game->audio->preview_position(), 0.1);
}

TEST_F(SelectSongTest, StepsInAOneSongListAndARescanLeaveThePreviewPlaying)
{
    start(1);
    give_previews(1);
    SelectSongScr* s = open();
    seconds(0.5);
    const auto stream = game->audio->preview_stream();
    ASSERT_NE(stream, nullptr);
    const double started = app->now() - game->audio->preview_position();
    // With one song both steps wrap back to position 0, and the rescan finds the same song, so
    // none of the three gives a reason to load audio again.
    press("ui_down");
    press("ui_up");
    s->rescan();
    seconds(0.5);
    EXPECT_EQ(game->audio->preview_stream().get(), stream.get());
    EXPECT_NEAR(game->audio->preview_position(), app->now() - started, 0.05);
    // Two half-second waits plus the frames of the presses pass 1.0; a restart at the rescan would
    // leave about 0.5.
    EXPECT_GT(game->audio->preview_position(), 1.0);
}
