// Song selection over a long list: typing searches, the sort and its record, jumps by first
// letter, the folders the scan could not read, and songs that change while the game runs.
#include "engine/Error.hpp"
#include "screens/SceneChanger.hpp"
#include "screens/SelectSongScr.hpp"
#include "screens/UniversalErrorMsg.hpp"
#include "scripts/Audio.hpp"
#include "scripts/SaveData.hpp"
#include "support/AudioFixtures.hpp"
#include "support/GameFixture.hpp"
#include "support/MidiBuilder.hpp"
#include "support/SongFolderBuilder.hpp"

#include <SDL.h>

#include <cmath>

namespace fs = std::filesystem;
using test_support::GameFixture;
using test_support::write_file;

namespace {

struct Listed {
    const char* dir;
    const char* name;
    const char* artist;
};

// Names, artists and folders out of order on purpose: the folder order is the listing.
const Listed kSongs[] = {
    {"a01", "Night Drive", "Canela"}, {"a02", "Canción del Mar", "Los Ecos"}, {"a03", "Zebra", "Zeta"},
    {"a04", "Blue Hour", "Ñandú"},    {"a05", "cancion triste", "Mía"},       {"a06", "Echo Park", "Los Ecos"},
    {"a07", "Amber", "Zeta"},         {"a08", "Bright Lights", "Canela"},
};

std::string ini_of(const Listed& s, int hard = 3)
{
    return std::string("[song]\nid = \"") + s.dir + "\"\nname = \"" + s.name + "\"\nartist = \"" + s.artist +
        "\"\n\n[diff]\neasy = 1\nmedium = 2\nhard = " + std::to_string(hard) + "\npro = 4\n";
}

}  // namespace

class SelectSongSearchTest : public GameFixture {
protected:
    void start()
    {
        boot_with_new_player("Tester");
        game->vars.player["tutos"]["selectsong"] = true;
        game->vars.current_mode = "custom_songs";
        songs = game->vars.user_path_root + "/songs";
        for (const Listed& s : kSongs) add(s);
    }
    void add(const Listed& s, int hard = 3)
    {
        write_file(songs / s.dir / "song.ini", ini_of(s, hard));
        MidiTrackBuilder t;
        t.note_on(0, 50).note_off(240, 50).end_of_track();
        write_file(songs / s.dir / "notes.mid", MidiBuilder().header(1, 1, 480).track(t).bytes());
        write_file(songs / s.dir / "guitar.ogg", audio());
    }
    // One short Ogg Vorbis file for every song, so that previews really play.
    const std::vector<std::uint8_t>& audio()
    {
        static const std::vector<std::uint8_t> bytes = [] {
            std::vector<float> samples(22050);
            for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = 0.2f * std::sin(float(i) * 0.05f);
            return audio_fixtures::encode_ogg_vorbis(samples, 22050, 1);
        }();
        return bytes;
    }
    SelectSongScr* open()
    {
        EXPECT_EQ(game->replace_screen("SelectSongScr"), 0);
        frames(2);
        return dynamic_cast<SelectSongScr*>(game->current_screen());
    }
    void type(const std::string& text)
    {
        engine::InputEvent e;
        e.type = engine::InputEvent::Type::Text;
        e.text = text;
        e.time = app->now();
        app->inject(e);
        frames(1);
    }
    void key(SDL_Keycode k)
    {
        engine::InputEvent e;
        e.type = engine::InputEvent::Type::Key;
        e.key = k;
        e.pressed = true;
        e.time = app->now();
        app->inject(e);
        frames(1);
        e.pressed = false;
        app->inject(e);
        frames(1);
    }
    std::vector<std::string> shown_names(const SelectSongScr& s) const
    {
        std::vector<std::string> out;
        const auto& table = game->vars.scanned_songs["custom_songs"];
        for (int pos : s.shown_positions()) out.push_back(table[s.song_ids()[std::size_t(pos)]]["name"]);
        return out;
    }
    fs::path songs;
};

TEST_F(SelectSongSearchTest, TypingSearchesNamesAndArtistsWithoutAccents)
{
    start();
    SelectSongScr* s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->shown_positions().size(), 8u);
    const auto first_preview = game->audio->preview_stream();
    type("canc");
    EXPECT_TRUE(s->search_focused());
    type("ion");
    EXPECT_EQ(s->search_text(), "cancion");
    EXPECT_EQ(shown_names(*s), (std::vector<std::string>{"Canción del Mar", "cancion triste"}));
    EXPECT_EQ(s->slot_text(4), "Canción del Mar");
    EXPECT_EQ(s->count_text(), "2 of 8 songs");
    // The song found shows at once; its audio is read once typing pauses.
    EXPECT_EQ(game->audio->preview_stream(), first_preview);
    seconds(0.5);
    ASSERT_NE(s->current_song(), nullptr);
    EXPECT_NE(s->current_song()->song_audio, nullptr);
    EXPECT_NE(game->audio->preview_stream(), first_preview);
    // Up and down still move, within the songs found.
    press("ui_down");
    EXPECT_EQ(s->slot_text(4), "cancion triste");
    EXPECT_EQ(game->vars.player["custom_songs_index_selected"], 4);
    press("ui_down");
    EXPECT_EQ(s->slot_text(4), "Canción del Mar");

    // By artist: the song on show stays while it matches.
    s->set_search("ecos");
    EXPECT_EQ(shown_names(*s), (std::vector<std::string>{"Canción del Mar", "Echo Park"}));
    EXPECT_EQ(s->slot_text(4), "Canción del Mar");
    s->set_search("nandu");
    EXPECT_EQ(s->slot_text(4), "Blue Hour");

    // Nothing found: nothing to confirm.
    s->set_search("qqq");
    EXPECT_EQ(s->current_song(), nullptr);
    press("ui_accept");
    EXPECT_FALSE(game->scene_changer->changing_scene);

    // Back first ends the search and stays on the screen, on the last song shown.
    press("ui_cancel");
    EXPECT_FALSE(game->scene_changer->changing_scene);
    EXPECT_EQ(s->search_text(), "");
    EXPECT_EQ(s->shown_positions().size(), 8u);
    EXPECT_EQ(s->slot_text(4), "Blue Hour");
    press("ui_cancel");
    EXPECT_TRUE(game->scene_changer->changing_scene);
}

TEST_F(SelectSongSearchTest, TheSortIsKeptInThePlayerRecordAndTheSongStaysSelected)
{
    start();
    SelectSongScr* s = open();
    press("ui_down");  // Canción del Mar
    press("ui_select");
    press("ui_accept");  // the sort button, which the select action focused
    EXPECT_EQ(s->sort(), SongSort::Name);
    EXPECT_EQ(game->vars.player["custom_songs_sort"], "name");
    EXPECT_EQ(s->slot_text(4), "Canción del Mar");
    EXPECT_EQ(s->slot_text(5), "cancion triste");
    EXPECT_EQ(s->slot_text(3), "Bright Lights");
    // Up and down leave the tools for the list.
    press("ui_down");
    EXPECT_EQ(s->slot_text(4), "cancion triste");

    s->next_sort();  // artist
    s->next_sort();  // album: none has one, so by name
    s->next_sort();  // level of the chosen difficulty
    EXPECT_EQ(s->sort(), SongSort::Level);
    EXPECT_EQ(game->vars.player["custom_songs_sort"], "level");

    // The next visit opens with the same sort, song and difficulty.
    s = open();
    EXPECT_EQ(s->sort(), SongSort::Level);
    EXPECT_EQ(s->slot_text(4), "cancion triste");
}

TEST_F(SelectSongSearchTest, LevelSortFollowsTheDifficultyAndPageKeysJumpByGroup)
{
    start();
    add({"a09", "Hard One", "Zeta"}, 9);
    game->vars.player["selected_diff"] = 2;
    game->vars.player["custom_songs_sort"] = "level";
    SelectSongScr* s = open();
    EXPECT_EQ(s->group_text(), "3");
    key(SDLK_PAGEDOWN);
    EXPECT_EQ(s->slot_text(4), "Hard One");
    EXPECT_EQ(s->group_text(), "9");
    // On Easy every level is 1: the hard song sorts by its name among them.
    press("ui_left");
    press("ui_left");
    EXPECT_EQ(s->group_text(), "1");
    EXPECT_EQ(s->slot_text(4), "Hard One");
    EXPECT_EQ(s->slot_text(3), "Echo Park");

    s->next_sort();  // folder order: one group per first letter of the name
    s->next_sort();  // name
    EXPECT_EQ(s->group_text(), "H");
    key(SDLK_PAGEUP);
    EXPECT_EQ(s->slot_text(4), "Echo Park");
    key(SDLK_PAGEUP);
    EXPECT_EQ(s->group_text(), "C");
    EXPECT_EQ(s->slot_text(4), "Canción del Mar");
    key(SDLK_PAGEDOWN);
    EXPECT_EQ(s->group_text(), "E");
}

TEST_F(SelectSongSearchTest, FoldersThatCouldNotBeReadAreListedBehindAButton)
{
    start();
    write_file(songs / "zz_broken" / "song.ini", std::string("[song]\n"));
    SelectSongScr* s = open();
    EXPECT_TRUE(s->skipped_button_shown());
    EXPECT_EQ(s->skipped_button_text(), "1 folder could not be read");
    s->show_skipped(true);
    EXPECT_TRUE(s->skipped_panel_shown());
    EXPECT_EQ(s->skipped_lines(), (std::vector<std::string>{"zz_broken: left out: no guitar.ogg, notes.mid"}));
    // Its own keys: back closes the list, not the screen.
    press("ui_cancel");
    EXPECT_FALSE(s->skipped_panel_shown());
    EXPECT_FALSE(game->scene_changer->changing_scene);
    // A gamepad reaches the button too: select enters the tools, and left from the sort wraps to it.
    press("ui_select");
    press("ui_left");
    press("ui_accept");
    EXPECT_TRUE(s->skipped_panel_shown());
    press("ui_accept");
    EXPECT_FALSE(s->skipped_panel_shown());

    // With nothing to list, the empty-list panel says why, and accept opens the whole list.
    for (const Listed& l : kSongs) fs::remove_all(songs / l.dir);
    write_file(songs / "zz_other" / "notes.mid", std::string("x"));
    s->rescan();
    EXPECT_TRUE(s->empty_panel_shown());
    EXPECT_TRUE(s->skipped_button_shown());
    press("ui_accept");
    EXPECT_TRUE(s->skipped_panel_shown());
    EXPECT_EQ(s->skipped_lines().size(), 2u);
}

TEST_F(SelectSongSearchTest, RescanPicksUpAddedRemovedAndEditedFolders)
{
    start();
    SelectSongScr* s = open();
    press("ui_down");
    press("ui_down");  // Zebra
    fs::remove_all(songs / "a01");
    add({"a10", "Newcomer", "Zeta"});
    write_file(songs / "a03" / "song.ini", ini_of({"a03", "Zebra Remix", "Zeta"}));
    s->rescan();
    EXPECT_EQ(s->shown_positions().size(), 8u);
    EXPECT_EQ(s->slot_text(4), "Zebra Remix");
    EXPECT_EQ(s->song_ids().front(), "a02");
    EXPECT_EQ(s->song_ids().back(), "a10");
    EXPECT_EQ(game->vars.player["custom_songs_index_selected"], 1);
}

TEST_F(SelectSongSearchTest, AFolderThatVanishesWhileShownLeavesTheListAndItsPreviewStops)
{
    start();
    SelectSongScr* s = open();
    press("ui_down");  // Canción del Mar
    ASSERT_TRUE(game->audio->preview_playing());
    const auto gone_preview = game->audio->preview_stream();
    fs::remove_all(songs / "a02");
    seconds(1.5);
    EXPECT_TRUE(game->error_msg->is_shown());
    EXPECT_NE(game->error_msg->text().find("Canción del Mar"), std::string::npos) << game->error_msg->text();
    EXPECT_EQ(s->song_ids().size(), 7u);
    EXPECT_EQ(game->vars.scanned_songs["custom_songs"].count("a02"), 0u);
    EXPECT_EQ(s->slot_text(4), "Zebra");
    EXPECT_NE(game->audio->preview_stream(), gone_preview);

    // Found gone when moving onto it: the same, and the move lands on the song after it.
    fs::remove_all(songs / "a04");
    s->move(1);
    EXPECT_EQ(s->slot_text(4), "cancion triste");
    EXPECT_EQ(s->song_ids().size(), 6u);
}
