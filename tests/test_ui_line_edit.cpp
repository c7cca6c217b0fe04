#include "engine/Input.hpp"
#include "engine/SceneTree.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/LineEdit.hpp"
#include "engine/ui/Utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

using Type = InputEvent::Type;

bool send(SceneTree& tree, InputEvent ev)
{
    tree.dispatch_input(ev);
    return ev.handled;
}
bool text(SceneTree& tree, const std::string& t)
{
    InputEvent ev;
    ev.type = Type::Text;
    ev.text = t;
    return send(tree, ev);
}
bool key(SceneTree& tree, SDL_Keycode k, bool pressed = true, double time = 0)
{
    InputEvent ev;
    ev.type = Type::Key;
    ev.key = k;
    ev.pressed = pressed;
    ev.time = time;
    return send(tree, ev);
}
bool action(SceneTree& tree, const std::string& name, bool pressed = true, double time = 0)
{
    return send(tree, InputEvent::make_action(name, pressed, time));
}
// What the input layer sends for one key press: the key event, then the actions bound to it.
bool key_with_action(SceneTree& tree, SDL_Keycode k, const std::string& bound, double time)
{
    key(tree, k, true, time);
    return action(tree, bound, true, time);
}

// A node beneath the entry that records which actions got past it.
struct Listener : Node {
    std::vector<std::string> actions;
    void input(InputEvent& e) override
    {
        if (e.type == Type::Action && e.pressed) actions.push_back(e.action);
    }
};

struct UiLineEdit : ::testing::Test {
    SceneTree tree;
    Listener* below = nullptr;
    LineEdit* edit = nullptr;
    std::vector<std::string> changes;
    void SetUp() override
    {
        below = tree.root()->add<Listener>();
        edit = tree.root()->add<LineEdit>("name", Vec2{360, 52});
        edit->position = {100, 100};
        edit->text_changed.connect([this](const std::string& t) { changes.push_back(t); });
        ASSERT_TRUE(edit->grab_focus());
    }
};

const std::string kWord = "ñá€😀";  // 2 + 2 + 3 + 4 bytes

}  // namespace

TEST_F(UiLineEdit, TypesAndErasesWholeCodePoints)
{
    EXPECT_TRUE(text(tree, kWord));
    EXPECT_EQ(edit->text(), kWord);
    EXPECT_EQ(edit->caret(), 4);
    EXPECT_EQ(edit->caret_byte(), 11u);
    key(tree, SDLK_BACKSPACE);
    EXPECT_EQ(edit->text(), "ñá€");
    key(tree, SDLK_LEFT);
    key(tree, SDLK_LEFT);
    EXPECT_EQ(edit->caret(), 1);
    EXPECT_EQ(edit->caret_byte(), 2u);
    text(tree, "x");
    EXPECT_EQ(edit->text(), "ñxá€");
    key(tree, SDLK_DELETE);
    EXPECT_EQ(edit->text(), "ñx€");
    key(tree, SDLK_HOME);
    text(tree, "¡");
    EXPECT_EQ(edit->text(), "¡ñx€");
    key(tree, SDLK_END);
    key(tree, SDLK_BACKSPACE);
    key(tree, SDLK_RIGHT);  // at the end: stays
    EXPECT_EQ(edit->text(), "¡ñx");
    EXPECT_EQ(edit->caret(), 3);
    EXPECT_EQ(changes, (std::vector<std::string>{kWord, "ñá€", "ñxá€", "ñx€", "¡ñx€", "¡ñx"}));
}

TEST_F(UiLineEdit, EveryCaretStepLandsOnABoundary)
{
    text(tree, kWord);
    std::vector<std::size_t> bytes;
    for (int i = 0; i < 6; ++i) {
        key(tree, SDLK_LEFT);
        bytes.push_back(edit->caret_byte());
    }
    EXPECT_EQ(bytes, (std::vector<std::size_t>{7, 4, 2, 0, 0, 0}));
    for (int i = 0; i < 4; ++i) key(tree, SDLK_DELETE);
    EXPECT_EQ(edit->text(), "");
    key(tree, SDLK_BACKSPACE);  // nothing left: no change reported
    EXPECT_EQ(changes.size(), 5u);
}

TEST_F(UiLineEdit, MaxLengthCountsCodePoints)
{
    edit->max_length = 3;
    text(tree, kWord);
    EXPECT_EQ(edit->text(), "ñá€");
    EXPECT_TRUE(text(tree, "z"));  // full: taken, nothing changes
    EXPECT_EQ(edit->text(), "ñá€");
    EXPECT_EQ(changes.size(), 1u);
    key(tree, SDLK_HOME);
    key(tree, SDLK_DELETE);
    text(tree, "😀😀");
    EXPECT_EQ(edit->text(), "😀á€");
    edit->set_text("abcdef");
    EXPECT_EQ(edit->text(), "abc");
    EXPECT_EQ(edit->caret(), 3);
}

TEST_F(UiLineEdit, BrokenAndControlInputIsDropped)
{
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a\xC3", "a"},  // cut sequence
        {"b\xFF\xFE"
         "c",
         "bc"},                    // bytes never valid
        {"d\x01\x7F\n\te", "de"},  // control characters
        {"\xED\xA0\x80"
         "f",
         "f"},                           // a surrogate
        {"\xC0\xAF\xE0\x80\xAFg", "g"},  // overlong forms
        {"\x80\xBFh", "h"},              // stray continuation bytes
        {"\xC2\x85i", "i"},              // a C1 control
        {"\xF4\x90\x80\x80j", "j"},      // beyond U+10FFFF
    };
    for (const Case& c : cases) {
        edit->set_text("");
        text(tree, c.in);
        EXPECT_EQ(edit->text(), c.out) << c.out;
    }
}

TEST_F(UiLineEdit, EnterSubmits)
{
    std::vector<std::string> submitted;
    edit->text_submitted.connect([&](const std::string& t) { submitted.push_back(t); });
    text(tree, "Mía");
    EXPECT_TRUE(key_with_action(tree, SDLK_RETURN, "ui_accept", 1.0));
    EXPECT_EQ(submitted, (std::vector<std::string>{"Mía"}));
    EXPECT_TRUE(below->actions.empty());  // Enter's "ui_accept" stays with the entry
}

TEST_F(UiLineEdit, TypingKeepsLettersAndTheirActionsFromOthers)
{
    // "s" is a lane key: its key event, its action, then its text.
    EXPECT_TRUE(key_with_action(tree, SDLK_s, "n1", 1.0));
    EXPECT_TRUE(text(tree, "s"));
    EXPECT_TRUE(key_with_action(tree, SDLK_SPACE, "ui_accept", 1.1));
    EXPECT_TRUE(text(tree, " "));
    EXPECT_TRUE(key_with_action(tree, SDLK_BACKSPACE, "ui_cancel", 1.2));
    EXPECT_TRUE(key_with_action(tree, SDLK_LEFT, "ui_left", 1.3));
    EXPECT_EQ(edit->text(), "s");
    EXPECT_EQ(edit->caret(), 0);  // Left moved the caret once, not twice
    EXPECT_TRUE(below->actions.empty());
}

TEST_F(UiLineEdit, EscapeAndMenuActionsOfOtherSourcesPass)
{
    EXPECT_FALSE(key_with_action(tree, SDLK_ESCAPE, "ui_cancel", 2.0));
    EXPECT_FALSE(action(tree, "ui_accept", true, 2.1));  // a gamepad's A
    EXPECT_EQ(below->actions, (std::vector<std::string>{"ui_cancel", "ui_accept"}));
    // A gamepad's d-pad moves the caret and goes no further.
    text(tree, "ab");
    EXPECT_TRUE(action(tree, "ui_left", true, 2.2));
    EXPECT_EQ(edit->caret(), 1);
    EXPECT_TRUE(action(tree, "n3", true, 2.3));
    EXPECT_EQ(below->actions.size(), 2u);
}

TEST_F(UiLineEdit, UpAndDownMoveTheFocusAway)
{
    auto* ok = tree.root()->add<Button>("ok", "OK", Vec2{200, 50});
    ok->position = {180, 250};
    EXPECT_TRUE(key_with_action(tree, SDLK_DOWN, "ui_down", 3.0));
    EXPECT_TRUE(ok->has_focus());
    EXPECT_FALSE(edit->text_input_requested());
    text(tree, "q");
    EXPECT_EQ(edit->text(), "");
}

TEST_F(UiLineEdit, BackspaceDoesNotPressABackButtonAboveIt)
{
    // The back button is drawn above the entry, so it sees the actions first.
    auto* back = tree.root()->add<Button>("back", "Back", Vec2{100, 40});
    back->shortcut_action = "ui_cancel";
    int backs = 0;
    back->pressed.connect([&] { ++backs; });
    text(tree, "ab");
    key_with_action(tree, SDLK_BACKSPACE, "ui_cancel", 4.0);
    EXPECT_EQ(edit->text(), "a");
    EXPECT_EQ(backs, 0);
    key_with_action(tree, SDLK_ESCAPE, "ui_cancel", 4.1);
    EXPECT_EQ(backs, 1);
}

TEST_F(UiLineEdit, TouchFocusesAndUnfocusedEntriesIgnoreTyping)
{
    auto* other = tree.root()->add<LineEdit>("other", Vec2{360, 52});
    other->position = {100, 300};
    EXPECT_TRUE(edit->text_input_requested());
    text(tree, "a");
    send(tree, InputEvent::make_touch(Type::TouchDown, {150, 320}, 0));
    send(tree, InputEvent::make_touch(Type::TouchUp, {150, 320}, 0));
    EXPECT_TRUE(other->has_focus());
    EXPECT_TRUE(other->text_input_requested());
    EXPECT_FALSE(edit->text_input_requested());
    text(tree, "b");
    EXPECT_EQ(edit->text(), "a");
    EXPECT_EQ(other->text(), "b");
    other->disabled = true;
    EXPECT_FALSE(text(tree, "c"));
    EXPECT_EQ(other->text(), "b");
}

TEST(UiUtf8, WalksByCodePoint)
{
    const std::string s = kWord;
    EXPECT_EQ(utf8_next(s, 0), 2u);
    EXPECT_EQ(utf8_next(s, 4), 7u);
    EXPECT_EQ(utf8_next(s, 7), 11u);
    EXPECT_EQ(utf8_next(s, 11), 11u);
    EXPECT_EQ(utf8_prev(s, 11), 7u);
    EXPECT_EQ(utf8_prev(s, 2), 0u);
    EXPECT_EQ(utf8_prev(s, 0), 0u);
    EXPECT_EQ(utf8_prev(s, 99), 7u);
    EXPECT_EQ(utf8_offset(s, 3), 7u);
    EXPECT_EQ(utf8_offset(s, 9), 11u);
    EXPECT_EQ(utf8_count(s, 7), 3);
    EXPECT_EQ(utf8_clean(s, 2), "ñá");
}

TEST(UiUtf8, SequenceLengthAcceptsWellFormedSequencesOnly)
{
    const std::pair<std::string, std::size_t> cases[] = {
        {"a", 1},
        {"\xC3\xB1", 2},          // ñ
        {"\xE2\x82\xAC", 3},      // €
        {"\xF0\x9F\x8E\xB8", 4},  // a guitar
        {"\xF4\x8F\xBF\xBF", 4},  // U+10FFFF, the last code point
        {"\xED\x9F\xBF", 3},      // U+D7FF, just before the surrogates
        {"\xC3", 0},              // cut off
        {"\xE2\x82", 0},          // cut off
        {"\xC3"
         "a",
         0},                      // not followed by a continuation byte
        {"\x80", 0},              // a continuation byte alone
        {"\xC0\xAF", 0},          // overlong '/'
        {"\xE0\x80\xAF", 0},      // overlong '/'
        {"\xF0\x80\x80\xAF", 0},  // overlong '/'
        {"\xED\xA0\x80", 0},      // a surrogate
        {"\xF4\x90\x80\x80", 0},  // past U+10FFFF
        {"\xF5\x80\x80\x80", 0},  // no such lead byte
        {"\xE2\x82\xAC"
         "\x80",
         3},  // a stray byte after the sequence is not part of it
    };
    for (const auto& [text, length] : cases) {
        EXPECT_EQ(utf8_sequence_length(text, 0), length) << text;
        EXPECT_EQ(utf8_valid(text), length == text.size()) << text;
    }
    EXPECT_EQ(utf8_sequence_length("ab", 2), 0u);
    EXPECT_TRUE(utf8_valid(""));
    // Cleaning keeps the well-formed sequences and drops controls, C1 ones included.
    EXPECT_EQ(utf8_clean("a\xC2\x85"
                         "b\xC2\xA0"
                         "c\x7F\xED\xA0\x80"
                         "d",
                         10),
              "ab\xC2\xA0"
              "cd");
}
