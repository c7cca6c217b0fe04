// The visual-novel scene player and the reader of its tab-separated files, on a headless game.
#include "engine/Drawables.hpp"
#include "engine/Input.hpp"
#include "engine/vn/VnPlayer.hpp"
#include "engine/vn/VnScript.hpp"
#include "support/GameFixture.hpp"

#include <algorithm>

using engine::vn::Line;
using engine::vn::VnPlayer;
using test_support::GameFixture;

namespace {

// Builds script lines without going through the file reader. The first word of each list is the
// command and the rest are its arguments, so a list must not be empty. Lines are numbered from 1,
// and the console checks rely on those numbers.
std::vector<Line> script(std::initializer_list<std::vector<std::string>> lines)
{
    std::vector<Line> out;
    int n = 0;
    for (const auto& words : lines) out.push_back({words.front(), {words.begin() + 1, words.end()}, ++n});
    return out;
}

}  // namespace

TEST(VnRows, FieldsEscapesCommentsAndLineEnds)
{
    struct Case {
        const char* text;
        std::vector<std::vector<std::string>> rows;
    };
    // Comments and empty lines give no row, but a line of two spaces is kept as one field. A
    // carriage return before the line end is dropped, and the last line needs no line end. Of the
    // escapes, \n and a doubled backslash are replaced while \t stays as written. Trailing tabs
    // count: two of them after a command make two empty fields.
    const Case cases[] = {
        {"say\take\tHello\n", {{"say", "ake", "Hello"}}},
        {"say\t-\tOne\\nTwo", {{"say", "-", "One\nTwo"}}},
        // An escaped backslash before an n stays a backslash and an n.
        {"say\t-\tC:\\\\new", {{"say", "-", "C:\\new"}}},
        {"say\t-\tkept \\t as written", {{"say", "-", "kept \\t as written"}}},
        {"# a note\n\nfade_in\r\n  \n", {{"fade_in"}, {"  "}}},
        {"sprite_char\t-\tchar2\nfocus\tchar1", {{"sprite_char", "-", "char2"}, {"focus", "char1"}}},
        {"say\t\t", {{"say", "", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto rows = engine::vn::read_rows(c.text);
        // Stops here on a different count, because the loop below indexes both lists.
        ASSERT_EQ(rows.size(), c.rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].fields, c.rows[i]);
    }
    // Line numbers count the comments and blank lines, so console lines point into the file.
    EXPECT_EQ(engine::vn::read_rows("# x\n\nfade_in\n")[0].line, 3);
}

class VnPlayerTest : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        boot();
        // Comes before the player is made, so that its messages are recorded from the start.
        capture_console();
        // The tree owns the node; `player` only points at it. The reading function goes through
        // the game's resources, so the player must be gone before the game is.
        player = app->tree().root()->add<VnPlayer>(app->renderer(), game->mixer,
                                                   [this](const std::string& p) { return game->resources.read(p); });
        player->set_speakers({{"ake", "Reded"}, {"say", "Darozo"}});
        // The flag is true for character pictures and false for a background; scene_bg refuses a
        // key of the wrong kind.
        player->set_images({{"club", {"assets/vn/bg/bg music_room.jpg", false, {}}},
                            {"ake smile", {"assets/vn/chars/ake_smile.png", true, {332.52f, 625.26f}}},
                            {"say talking", {"assets/vn/chars/say_talking.png", true, {332.52f, 625.26f}}}});
        // Music and effects share one table, so the command decides how a sound is played.
        player->set_sounds({{"sanpo", "assets/vn/bgm/pugtoosanpo.ogg"}, {"shine", "assets/sfx/skill_activated.wav"}});
        player->script_finished.connect(*player, [this] { ++ends; });
    }
    void TearDown() override
    {
        if (player) player->queue_free();
        // queue_free puts the deletion off, so one more frame carries it out while the game still
        // exists.
        frames(1);
        GameFixture::TearDown();
    }
    // Runs frames until the player waits for the reader (or the script ended).
    void until_waiting()
    {
        // The bound turns a script that never waits into a failed check instead of a test that
        // hangs.
        for (int i = 0; i < 2000 && !player->waiting_for_reader() && !player->finished(); ++i) frames(1);
    }
    void tap(const std::string& action)
    {
        // Press and release each get their own frame, so that two taps in a row count as two
        // separate presses.
        app->inject(engine::InputEvent::make_action(action, true, app->now()));
        frames(1);
        app->inject(engine::InputEvent::make_action(action, false, app->now()));
        frames(1);
    }
    bool console_has(const std::string& part) const
    {
        return std::any_of(console.begin(), console.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }

    VnPlayer* player = nullptr;
    int ends = 0;
};

TEST_F(VnPlayerTest, APressWhileTypingShowsTheLineWholeAndTheNextPressGoesOn)
{
    player->set_script(
        script({{"say", "ake", "A line long enough to be typed over several frames."}, {"say", "-", "[Later.]"}}));
    ASSERT_TRUE(player->start());
    // A few frames start the typing but are too few to finish this line; the ASSERT below guards
    // that assumption.
    frames(3);
    ASSERT_TRUE(player->typing());
    EXPECT_EQ(player->speaker_name(), "Reded");
    EXPECT_FALSE(player->narration());
    EXPECT_LT(player->visible_text().size(), player->line_text().size());

    player->advance();
    EXPECT_FALSE(player->typing());
    EXPECT_EQ(player->visible_text(), player->line_text());
    // The press completed the text without taking the next line, so the position is still just
    // past the first.
    EXPECT_EQ(player->position(), 1u);

    player->advance();
    EXPECT_EQ(player->line_text(), "[Later.]");
    // A dash as speaker means narration, which leaves the name empty.
    EXPECT_TRUE(player->narration());
    EXPECT_EQ(player->speaker_name(), "");
    EXPECT_EQ(ends, 0);
}

TEST_F(VnPlayerTest, TheEndIsReportedOnceWhateverComesAfter)
{
    player->set_script(script({{"say", "-", "Only line."}, {"fade_in"}}));
    player->start();
    until_waiting();
    // until_waiting has let the line finish typing, so this one press goes on to the fade.
    player->advance();
    // Nothing waits for the reader after the fade, so this runs until the player has finished.
    until_waiting();
    EXPECT_TRUE(player->finished());
    // fade_in raises the cover to full opacity, hiding the stage; fade_out takes it back to 0.
    EXPECT_FLOAT_EQ(player->cover_opacity(), 1.f);
    // Presses after the end, direct or through input, must neither report it again nor restart the
    // script.
    for (int i = 0; i < 3; ++i) {
        player->advance();
        tap("ui_accept");
    }
    EXPECT_EQ(ends, 1);
    // A finished script does not start over; start returns false and raises no second signal.
    EXPECT_FALSE(player->start());
    EXPECT_EQ(ends, 1);
}

TEST_F(VnPlayerTest, StartingWithoutAScriptDoesNothing)
{
    EXPECT_FALSE(player->start());
    // The frames show that the idle player does not report an end later on either.
    frames(5);
    EXPECT_FALSE(player->started());
    EXPECT_EQ(ends, 0);
}

TEST_F(VnPlayerTest, LinesWithUnknownNamesOrWrongArgumentsAreSkippedWithAConsoleLine)
{
    player->set_script(script({
        {"dance", "ake"},
        {"scene_bg", "nowhere"},
        {"scene_bg", "ake smile"},  // a character picture is no background
        {"sprite_char", "ghost", "char1"},
        {"sprite_char", "ake smile", "char9"},
        {"focus", "char0"},
        {"play_bgm", "silence"},
        {"play_sfx", "ake smile"},
        {"fade_in", "now"},
        {"say", "ake"},
        {"scene_bg", "club"},
        {"say", "-", "Still here."},
    }));
    player->start();
    until_waiting();
    EXPECT_EQ(player->line_text(), "Still here.");
    EXPECT_EQ(player->background_key(), "club");
    // Both sprite_char lines were refused, so no picture was put into the first slot.
    EXPECT_EQ(player->slot_key(0), "");
    // A fade with an argument is dropped whole instead of running with the argument ignored.
    EXPECT_FLOAT_EQ(player->cover_opacity(), 0.f);
    EXPECT_FALSE(player->music_playing());
    // The space after the number matters: without it "línea 1" would also be found in "línea 10".
    for (const char* part : {"línea 1 ", "línea 2 ", "línea 3 ", "línea 4 ", "línea 5 ", "línea 6 ", "línea 7 ",
                             "línea 8 ", "línea 9 ", "línea 10 "})
        EXPECT_TRUE(console_has(part)) << part;
    EXPECT_FALSE(console_has("línea 11 "));
}

TEST_F(VnPlayerTest, AnUnknownSpeakerSpeaksAsNarrationAndIsReported)
{
    player->set_script(script({{"say", "zed", "Who said that?"}}));
    player->start();
    // Unlike the faulty lines above, this one is shown, because dropping it would lose story text.
    // The full text can be read at once, even while it is being typed.
    EXPECT_EQ(player->line_text(), "Who said that?");
    EXPECT_TRUE(player->narration());
    EXPECT_TRUE(console_has("zed"));
}

TEST_F(VnPlayerTest, SlotsShowClearAndHighlightTheFocusedCharacter)
{
    // Slots are written char1 to char3 in scripts and numbered 0 to 2 in the player.
    player->set_script(script({{"sprite_char", "ake smile", "char1"},
                               {"sprite_char", "say talking", "char3"},
                               {"say", "-", "Both stand there."},
                               {"focus", "char3"},
                               {"say", "say", "I speak."},
                               {"sprite_char", "-", "char3"},
                               {"focus", "char1"},
                               {"say", "ake", "Now me."}}));
    // Picture commands do not wait, so both characters stand there by the time start returns.
    player->start();
    EXPECT_EQ(player->slot_key(0), "ake smile");
    EXPECT_EQ(player->slot_key(2), "say talking");
    // Before any focus nobody is dimmed.
    EXPECT_TRUE(player->slot_highlighted(0));
    EXPECT_TRUE(player->slot_highlighted(2));

    // The first call completes the typing and the second moves on, running the focus line on its
    // way to the next text.
    player->advance();
    player->advance();
    EXPECT_EQ(player->focused_slot(), 2);
    EXPECT_TRUE(player->slot_highlighted(2));
    EXPECT_FALSE(player->slot_highlighted(0));
    auto* left = player->find_as<engine::Sprite>("Stage/Char1");
    auto* right = player->find_as<engine::Sprite>("Stage/Char3");
    ASSERT_TRUE(left && right);
    // The dimming is done with the sprite's colour, so the focused and the other character must
    // differ in it.
    EXPECT_NE(left->modulate, right->modulate);

    player->advance();
    player->advance();
    // A dash in place of a picture key empties the slot, and its sprite is hidden.
    EXPECT_EQ(player->slot_key(2), "");
    EXPECT_FALSE(right->visible);
    EXPECT_EQ(player->focused_slot(), 0);
    // The default colour is the undimmed one: the focus has to restore it, not just dim the
    // others.
    EXPECT_EQ(left->modulate, engine::Color{});
}

TEST_F(VnPlayerTest, FadesHoldTheScriptUntilTheCoverHasMoved)
{
    player->set_script(
        script({{"fade_in"}, {"scene_bg", "club"}, {"fade_out"}, {"say", "-", "After."}, {"screen_shake"}}));
    player->start();
    EXPECT_TRUE(player->fading());
    // The background line comes after the fade, so it must not have run yet.
    EXPECT_EQ(player->background_key(), "");
    seconds(VnPlayer::kFadeSeconds / 2);
    // Wide bounds, because whole frames do not land exactly on half the fade.
    EXPECT_GT(player->cover_opacity(), 0.2f);
    EXPECT_LT(player->cover_opacity(), 0.8f);
    // A press during a fade is no reader's press on a line.
    player->advance();
    EXPECT_EQ(player->background_key(), "");
    // With the half before it, 1.5 fade times have passed: the first fade is over, the background
    // is set, and the second fade is about halfway.
    seconds(VnPlayer::kFadeSeconds);
    EXPECT_EQ(player->background_key(), "club");
    EXPECT_TRUE(player->fading());
    until_waiting();
    EXPECT_FLOAT_EQ(player->cover_opacity(), 0.f);
    EXPECT_EQ(player->line_text(), "After.");

    // One call completes the text if needed, the other runs the shake.
    player->advance();
    player->advance();
    frames(2);
    EXPECT_TRUE(player->shaking());
    EXPECT_NE(player->shake_offset(), engine::Vec2{});
    // The extra 0.1 s makes sure the shake is over. The offset must return to exactly zero, or the
    // stage would stay shifted.
    seconds(VnPlayer::kShakeSeconds + 0.1);
    EXPECT_FALSE(player->shaking());
    EXPECT_EQ(player->shake_offset(), engine::Vec2{});
}

TEST_F(VnPlayerTest, SkipRunsThroughReadLinesAndStopsAtTheFirstNewOne)
{
    const auto lines = script({{"say", "-", "One."},
                               {"fade_in"},
                               {"fade_out"},
                               {"say", "-", "Two."},
                               {"say", "-", "Three, not read yet."},
                               {"say", "-", "Four."}});
    player->set_script(lines);
    // Counts script lines, not only spoken ones: the two fades are included, so "Two." is the last
    // line read before.
    player->set_read_until(4);  // the first four lines
    player->start();
    // This action switches skipping on.
    tap("ui_select");
    EXPECT_TRUE(player->skipping());
    // No press is made in this second, so the lines and both fades must be passed by skipping
    // alone.
    seconds(1);
    EXPECT_EQ(player->line_text(), "Three, not read yet.");
    // Skipping switches itself off at the new line; left on, it would run past text the reader has
    // not seen.
    EXPECT_FALSE(player->skipping());
    // Skip cannot be turned on over a line that is new.
    tap("ui_select");
    EXPECT_FALSE(player->skipping());
    EXPECT_EQ(ends, 0);
}

TEST_F(VnPlayerTest, SkipOverAChapterReadBeforeReachesTheEndWithoutPresses)
{
    player->set_script(script({{"say", "-", "One."}, {"say", "ake", "Two."}, {"fade_in"}}));
    // All three lines count as read, including the closing fade, so nothing stops the skipping
    // before the end.
    player->set_read_until(3);
    player->start();
    player->set_skip(true);
    seconds(1);
    EXPECT_EQ(ends, 1);
}

TEST_F(VnPlayerTest, AutoModeGoesOnByItselfAfterALineIsWhole)
{
    player->set_script(script({{"say", "-", "Short."}, {"say", "-", "Next."}}));
    player->start();
    tap("ui_right");
    EXPECT_TRUE(player->auto_mode());
    // The pause is counted from the moment the line is whole, so typing has to finish first.
    until_waiting();
    // Half a pause is too short to go on. The full one after it makes 1.5 pauses, enough for one
    // change of line.
    seconds(VnPlayer::kAutoPause / 2);
    EXPECT_EQ(player->line_text(), "Short.");
    seconds(VnPlayer::kAutoPause);
    EXPECT_EQ(player->line_text(), "Next.");
}

TEST_F(VnPlayerTest, TheBacklogHoldsTheLinesShownAndTakesThePressesWhileOpen)
{
    player->set_script(script({{"say", "ake", "First."}, {"say", "-", "Second."}, {"say", "say", "Third."}}));
    player->start();
    // The four taps complete "First.", go to "Second.", complete that and go to "Third.".
    tap("ui_accept");  // completes the typing
    tap("ui_accept");
    tap("ui_accept");
    tap("ui_accept");
    ASSERT_EQ(player->line_text(), "Third.");
    // A line enters the backlog when it is shown, so "Third." is there although it was not
    // completed by a press.
    ASSERT_EQ(player->backlog().size(), 3u);
    EXPECT_EQ(player->backlog()[0].speaker, "Reded");
    EXPECT_EQ(player->backlog()[1].speaker, "");
    EXPECT_EQ(player->backlog()[2].text, "Third.");

    tap("ui_up");
    EXPECT_TRUE(player->backlog_shown());
    // The newest line stands in row 5.
    auto* newest = player->find_as<engine::Label>("Backlog/Line5");
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->text, "Third.");
    // The press closes the backlog and must not reach the script, where "Third." is the last line
    // and going on would end it.
    tap("ui_accept");
    EXPECT_FALSE(player->backlog_shown());
    EXPECT_EQ(player->line_text(), "Third.");
    EXPECT_EQ(ends, 0);
}

TEST_F(VnPlayerTest, ATouchAdvancesLikeAccept)
{
    player->set_script(script({{"say", "-", "Touch me."}, {"say", "-", "Touched."}}));
    player->start();
    // The first touch completes the typing and the second goes on, as with accept.
    for (int i = 0; i < 2; ++i) {
        app->inject(engine::InputEvent::make_touch(engine::InputEvent::Type::TouchDown, {640, 400}, app->now()));
        frames(1);
        app->inject(engine::InputEvent::make_touch(engine::InputEvent::Type::TouchUp, {640, 400}, app->now()));
        frames(1);
    }
    EXPECT_EQ(player->line_text(), "Touched.");
}

TEST_F(VnPlayerTest, MusicAndEffectsPlayAndStopOnTheirBuses)
{
    player->set_script(script({{"play_bgm", "sanpo"},
                               {"play_sfx", "shine"},
                               {"say", "-", "Listen."},
                               {"stop_bgm"},
                               {"stop_sfx"},
                               {"say", "-", "Quiet."}}));
    player->start();
    // Two frames let the sounds run for a moment, so the checks see them still playing and not
    // merely started.
    frames(2);
    EXPECT_EQ(player->music_key(), "sanpo");
    EXPECT_TRUE(player->music_playing());
    EXPECT_TRUE(player->effect_playing());
    // Completes the text and then runs both stop lines, which do not wait, up to the next spoken
    // line.
    player->advance();
    player->advance();
    EXPECT_FALSE(player->music_playing());
    EXPECT_FALSE(player->effect_playing());
}
