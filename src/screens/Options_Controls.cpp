/*
 * Shows and changes the button layout and the key of each slot. ready() loads both from the
 * settings, build_layout() creates the widgets, and show_keys() draws m_keys onto the slot buttons
 * and the keyboard picture. Pressing a slot button puts its id in m_waiting; from then on the
 * KeyCatcher node passes events to catch_key(), which ends in bind_key() or cancel_binding(). An
 * empty m_waiting means that no slot waits. Changing the layout reloads the whole screen, while
 * changing a key only redraws it.
 */
#include "screens/Options_Controls.hpp"

#include "Game.hpp"
#include "engine/App.hpp"
#include "engine/Drawables.hpp"
#include "engine/Input.hpp"
#include "engine/ui/Button.hpp"
#include "screens/SceneChanger.hpp"
#include "screens/ScreenDecor.hpp"
#include "screens/UniversalErrorMsg.hpp"
#include "screens/element_ScreenTitle.hpp"
#include "screens/element_btn_icon.hpp"
#include "scripts/Audio.hpp"
#include "scripts/ButtonLooks.hpp"
#include "scripts/Config.hpp"

#include <functional>

using namespace engine;

namespace {

// The colour of a cap that no slot uses; show_keys() puts every cap back to it before marking the
// bound ones.
constexpr Color kCap{58, 54, 86, 255};
constexpr Color kCapBound{255, 112, 178, 255};

// In front of everything on the screen, so a slot waiting for its key sees input first.
class KeyCatcher : public Node {
public:
    explicit KeyCatcher(std::function<void(InputEvent&)> fn) : Node("KeyCatcher"), m_fn(std::move(fn)) {}
    void input(InputEvent& ev) override { m_fn(ev); }

private:
    std::function<void(InputEvent&)> m_fn;
};

// The caption of a slot: its lane number, or the pause sign.
std::string slot_mark(int slot) { return slot < 6 ? std::to_string(slot + 1) : std::string("II"); }

}  // namespace

Options_Controls::Options_Controls(Game& game) : Screen(game, "Options_Controls") {}

// The order matters: build_layout() pairs these ids by index with its list of caption keys, so an
// entry added here needs one at the same place there. The list is static, so the reference
// returned stays valid.
const std::vector<std::string>& Options_Controls::layouts()
{
    static const std::vector<std::string> list = {"key", "play", "xbox", "hidden"};
    return list;
}

// Draws the caps and enters each in m_caps under its scancode, with its rectangle and the label
// for the slot mark. show_keys() finds them there. A key without a cap can still be bound; it just
// isn't marked in the picture.
void Options_Controls::build_keyboard_picture(Node* parent)
{
    Game& g = game();
    m_keyboard = parent->add<Node>("KeyboardPicture");
    const SDL_Scancode rows[3][10] = {
        {SDL_SCANCODE_Q, SDL_SCANCODE_W, SDL_SCANCODE_E, SDL_SCANCODE_R, SDL_SCANCODE_T, SDL_SCANCODE_Y, SDL_SCANCODE_U,
         SDL_SCANCODE_I, SDL_SCANCODE_O, SDL_SCANCODE_P},
        {SDL_SCANCODE_A, SDL_SCANCODE_S, SDL_SCANCODE_D, SDL_SCANCODE_F, SDL_SCANCODE_G, SDL_SCANCODE_H, SDL_SCANCODE_J,
         SDL_SCANCODE_K, SDL_SCANCODE_L, SDL_SCANCODE_SEMICOLON},
        {SDL_SCANCODE_Z, SDL_SCANCODE_X, SDL_SCANCODE_C, SDL_SCANCODE_V, SDL_SCANCODE_B, SDL_SCANCODE_N, SDL_SCANCODE_M,
         SDL_SCANCODE_COMMA, SDL_SCANCODE_PERIOD, SDL_SCANCODE_SLASH},
    };
    // Makes one cap: the key's name at the top left, shrunk to fit if it is long, and an empty
    // label at the bottom right that show_keys() fills with the slot mark.
    auto cap = [&](SDL_Scancode sc, Vec2 pos, Vec2 size) {
        auto* r = m_keyboard->add<ColorRect>(key_bindings::key_name(sc), size, kCap);
        r->position = pos;
        auto* name = r->add<Label>("Name", key_bindings::key_label(sc, g.translation), 18);
        name->bold = true;
        name->position = {6, 4};
        name->width = size.x - 12;
        name->max_lines = 1;
        name->min_font_size = 11;
        auto* mark = r->add<Label>("Slot", "", 16);
        mark->bold = true;
        mark->position = {0, size.y - 24};
        mark->width = size.x - 6;
        mark->align = Align::Right;
        mark->color = {40, 20, 40, 255};
        m_caps[sc] = {r, mark};
    };
    // Each row starts 22 further right than the one above, as on a real keyboard. The third key of
    // the second row lands at x = 140 + 22 + 2 * 64 = 290 and y = 20 + 54 = 74. The last row ends
    // at x = 818, which leaves room for the note at 840.
    const float w = 58, h = 48, gap = 6;
    cap(SDL_SCANCODE_TAB, {40, 20}, {86, h});
    for (int row = 0; row < 3; ++row)
        for (int i = 0; i < 10; ++i)
            cap(rows[row][i], {140.f + float(row) * 22.f + float(i) * (w + gap), 20.f + float(row) * (h + gap)},
                {w, h});
    cap(SDL_SCANCODE_SPACE, {300, 20 + 3 * (h + gap)}, {380, h});
    auto* note = m_keyboard->add<Label>("Menu", g.tr("CTRL_KEYBOARD_MENU"), 18);
    note->position = {840, 30};
    note->width = 300;
    note->color = {220, 210, 240, 255};
}

void Options_Controls::build_gamepad_picture(Node* parent)
{
    Game& g = game();
    Renderer& r = g.app.renderer();
    m_gamepad = parent->add<Node>("GamepadPicture");
    auto* body = m_gamepad->add<NinePatch>("Body", r.texture("assets/ui/panel.png"), Vec2{560, 220}, 24);
    body->position = {300, 10};
    // Each lane's button where it sits on a pad, drawn for the layout (the icons follow it).
    struct Place {
        const char* action;
        Vec2 at;
    };
    // Positions are relative to the body, which is 560 wide. The x values of a left button and its
    // right partner add up to that width: 90 + 470 for N1 and N6, 130 + 430 for N3 and N4.
    const Place places[] = {{"N1", {90, 30}},   {"N2", {70, 120}},  {"N3", {130, 170}},
                            {"N4", {430, 170}}, {"N5", {490, 120}}, {"N6", {470, 30}}};
    for (int i = 0; i < 6; ++i) {
        auto* icon = body->add<element_btn_icon>(g, places[i].action, std::string("Lane") + places[i].action);
        icon->position = places[i].at;
        icon->show_pressed_anim = false;
        auto* mark = body->add<Label>(std::string("Mark") + places[i].action, slot_mark(i), 18);
        mark->bold = true;
        mark->position = places[i].at + Vec2{28, -12};
        mark->color = kCapBound;
    }
    auto* menu = body->add<Label>("Menu", g.tr("CTRL_GAMEPAD_MENU"), 17);
    menu->position = {170, 80};
    menu->width = 220;
    menu->align = Align::Center;
    menu->color = {220, 210, 240, 255};
}

// Creates every widget once, without the state: key texts, cap colours and the picture to show are
// set by ready() afterwards. All three pictures share one panel, and only their visibility decides
// which is seen.
void Options_Controls::build_layout()
{
    Game& g = game();
    Renderer& r = g.app.renderer();
    add_backdrop(*this, r, Color{10, 6, 26, 170});
    m_title = add<element_ScreenTitle>(g, "CTRL_TITLE");
    m_title->back.connect(*this, [this] { go_back(); });

    auto* caption = add<Label>("LayoutCaption", g.tr("CTRL_LAYOUT"), 22);
    caption->position = {60, 96};
    caption->color = {225, 210, 245, 255};
    auto group = std::make_shared<ButtonGroup>();
    // Caption keys in the same order as layouts(), which the loop below indexes together with this
    // list.
    const char* keys[] = {"CTRL_LAYOUT_KEY", "CTRL_LAYOUT_PLAY", "CTRL_LAYOUT_XBOX", "CTRL_LAYOUT_HIDDEN"};
    for (std::size_t i = 0; i < layouts().size(); ++i) {
        // A copy, which the handler captures by value, because the handler runs long after the
        // loop is over.
        const std::string layout = layouts()[i];
        auto* b = apply_button_looks(r, add<Button>("Layout_" + layout, g.tr(keys[i]), Vec2{275, 60}));
        b->position = {60.f + float(i) * 295.f, 128};
        b->font_size = 21;
        b->toggle_mode = true;
        b->set_button_group(group);
        b->pressed.connect(*this, [this, layout] { choose_layout(layout); });
        m_layout_buttons[layout] = b;
    }

    auto* picture = add<NinePatch>("Picture", r.texture("assets/ui/panel.png"), Vec2{1160, 250}, 24);
    picture->position = {60, 204};
    build_keyboard_picture(picture);
    build_gamepad_picture(picture);
    // Without icons the pads of a live no longer read keys: the player should know.
    m_hidden_note = picture->add<Label>("HiddenNote", g.tr("CTRL_HIDDEN_NOTE"), 22);
    m_hidden_note->position = {80, 100};
    m_hidden_note->width = 1000;
    m_hidden_note->align = Align::Center;
    m_hidden_note->color = {220, 210, 240, 255};

    auto* keys_caption = add<Label>("KeysCaption", g.tr("CTRL_KEYS"), 22);
    keys_caption->position = {60, 466};
    keys_caption->color = {225, 210, 245, 255};
    m_hint = add<Label>("Hint", g.tr("CTRL_KEYS_HINT"), 18);
    m_hint->position = {400, 470};
    m_hint->width = 820;
    m_hint->align = Align::Right;
    m_hint->color = {255, 214, 92, 255};
    // Slots 0 to 5 are the lanes and the one after them is pause. They stand 166 apart and are 152
    // wide, so the pause slot, index 6, runs from x = 1056 to 1208.
    for (int i = 0; i < key_bindings::kSlots; ++i) {
        const std::string slot = key_bindings::slots()[i].id;
        const float x = 60.f + float(i) * 166.f;
        auto* name = add<Label>("SlotName_" + slot, g.tr(i < 6 ? "CTRL_LANE" : "CTRL_PAUSE"), 17);
        if (i < 6) name->text = g.translation.tr_format("CTRL_LANE", {std::to_string(i + 1)});
        name->position = {x, 500};
        name->width = 152;
        name->align = Align::Center;
        auto* b = apply_button_looks(r, add<Button>("Key_" + slot, "", Vec2{152, 60}));
        b->position = {x, 526};
        b->font_size = 24;
        b->bold = true;
        b->pressed.connect(*this, [this, slot] { start_binding(slot); });
        m_key_buttons[slot] = b;
    }
    m_reset = apply_button_looks(r, add<Button>("ResetKeys", g.tr("CTRL_RESET_KEYS"), Vec2{300, 58}));
    m_reset->position = {60, 620};
    m_reset->font_size = 21;
    m_reset->pressed.connect(*this, [this] { reset_keys(); });
    m_mapping = apply_button_looks(r, add<Button>("GamepadProblem", g.tr("CTRL_GAMEPAD_PROBLEM"), Vec2{420, 58}));
    m_mapping->position = {800, 620};
    m_mapping->font_size = 21;
    m_mapping->pressed.connect(*this, [this] { open_mapping(); });
    // The key row is wider than the two buttons under it: down from any key reaches one of them.
    for (int i = 0; i < key_bindings::kSlots; ++i)
        m_key_buttons[key_bindings::slots()[i].id]->set_focus_neighbor(FocusDirection::Down,
                                                                       i < 4 ? m_reset : m_mapping);
    // The way back up goes to the two outermost lanes. Both ids must be among those the loop above
    // stored, since operator[] would otherwise add an empty entry to the map.
    m_reset->set_focus_neighbor(FocusDirection::Up, m_key_buttons["n1"]);
    m_mapping->set_focus_neighbor(FocusDirection::Up, m_key_buttons["n6"]);
    // Has to stay the last node added, as a later one would lie in front of it and get the input
    // first.
    add<KeyCatcher>([this](InputEvent& ev) { catch_key(ev); });
}

// m_keys must be loaded and the widgets built before show_keys(), which uses both. A layout in the
// settings that is not in layouts() shows no picture and presses no button.
void Options_Controls::ready()
{
    Game& g = game();
    m_layout = g.config->get_string("controls", "layout");
    m_keys = key_bindings::load(*g.config);
    build_layout();
    show_keys();
    m_keyboard->visible = m_layout == "key";
    m_gamepad->visible = m_layout == "play" || m_layout == "xbox";
    m_hidden_note->visible = m_layout == "hidden";
    if (Button* b = layout_button(m_layout)) {
        b->set_button_pressed(true);
        if (!g.is_android()) b->grab_focus();
    }
}

// Redraws everything from m_keys and m_waiting, so it has to be called after each change to
// either. m_keys has the same order as key_bindings::slots().
void Options_Controls::show_keys()
{
    for (int i = 0; i < key_bindings::kSlots; ++i) {
        const std::string slot = key_bindings::slots()[i].id;
        m_key_buttons[slot]->text = slot == m_waiting ? "..." : key_bindings::key_label(m_keys[i], game().translation);
    }
    // All caps are cleared before the bound ones are marked; otherwise a key that has just lost
    // its slot would keep its colour and mark.
    for (auto& [sc, cap] : m_caps) {
        cap.first->color = kCap;
        cap.second->text.clear();
    }
    for (int i = 0; i < key_bindings::kSlots; ++i) {
        auto it = m_caps.find(m_keys[i]);
        // The bound key has no cap in the picture, so only the slot button shows it.
        if (it == m_caps.end()) continue;
        it->second.first->color = kCapBound;
        it->second.second->text = slot_mark(i);
    }
}

// The setting is written before the scene change, because the new screen reads its layout from
// there in ready(). A waiting slot is forgotten with the old screen.
void Options_Controls::choose_layout(const std::string& layout)
{
    Game& g = game();
    if (m_leaving) return;
    g.audio->play_sfx("btn_accept");
    g.config->set_conf_value("controls", "layout", layout);
    // The message box lives for the whole run: its icon is drawn again here, not on its own.
    g.error_msg->close_icon()->refresh();
    m_leaving = true;
    g.scene_changer->change_scene("Options_Controls");
}

// Nothing is bound yet: the slot's button turns to "..." and catch_key() waits for the next key.
// Starting on another slot while one waits simply moves the wait there. An unknown slot id is
// ignored.
void Options_Controls::start_binding(const std::string& slot)
{
    if (m_leaving || key_bindings::slot_index(slot) < 0) return;
    game().audio->play_sfx("btn_change");
    m_waiting = slot;
    m_hint->text = game().tr("CTRL_PRESS_KEY");
    show_keys();
}

// Leaves the keys as they were. It does nothing when no slot waits, so the back sound isn't played
// for nothing.
void Options_Controls::cancel_binding()
{
    if (m_waiting.empty()) return;
    game().audio->play_sfx("btn_back");
    m_waiting.clear();
    m_hint->text = game().tr("CTRL_KEYS_HINT");
    show_keys();
}

// A refused key is neither stored nor applied, and m_waiting stays set, so the slot goes on
// waiting and the next key is tried in its place. The hint tells the player why.
bool Options_Controls::bind_key(const std::string& slot, SDL_Scancode key)
{
    Game& g = game();
    if (!key_bindings::assign(m_keys, key_bindings::slot_index(slot), key)) {
        m_hint->text = g.tr("CTRL_KEY_RESERVED");
        return false;
    }
    // Both calls are needed: the settings are what ready() loads the next time the screen opens,
    // and the input layer is what makes the new keys work now.
    key_bindings::store(*g.config, m_keys);
    key_bindings::apply(g.app.input(), m_keys);
    g.audio->play_sfx("btn_accept");
    // When called from catch_key(), slot is a reference to m_waiting itself, so it must not be
    // read after this line.
    m_waiting.clear();
    m_hint->text = g.tr("CTRL_KEYS_HINT");
    show_keys();
    return true;
}

// Replaces all slots at once and ends any wait, so that no button is left showing "..." after the
// redraw.
void Options_Controls::reset_keys()
{
    Game& g = game();
    g.audio->play_sfx("btn_accept");
    m_waiting.clear();
    m_keys = key_bindings::defaults();
    key_bindings::store(*g.config, m_keys);
    key_bindings::apply(g.app.input(), m_keys);
    m_hint->text = g.tr("CTRL_KEYS_HINT");
    show_keys();
}

// Called for each event the catcher sees, but leaves them all alone while no slot waits.
void Options_Controls::catch_key(InputEvent& ev)
{
    if (m_waiting.empty()) return;
    // While a slot waits, the next key goes to it, and nothing else on the screen acts on it: the
    // key taken takes its actions along. Esc gives up, as does back on a gamepad.
    if (ev.type == InputEvent::Type::Key) {
        ev.handled = true;
        // Releases and repeats are swallowed without binding. If a slot button was pressed with a
        // key that is still held, that key's repeats and release arrive here next and would
        // otherwise be bound at once.
        if (!ev.pressed || ev.echo) return;
        const SDL_Scancode sc = SDL_GetScancodeFromKey(ev.key);
        if (sc == SDL_SCANCODE_ESCAPE) cancel_binding();
        else bind_key(m_waiting, sc);
        return;
    }
    // Every action is swallowed during the wait, releases included, so a gamepad cannot move the
    // focus or press another button meanwhile.
    if (ev.type == InputEvent::Type::Action) {
        if (ev.pressed && ev.action == "ui_cancel") cancel_binding();
        ev.handled = true;
        return;
    }
    // A touch elsewhere gives up and goes on to what it touched.
    if (ev.type == InputEvent::Type::TouchDown) cancel_binding();
}

void Options_Controls::open_mapping()
{
    Game& g = game();
    if (m_leaving) return;
    g.audio->play_sfx("btn_accept");
    m_leaving = true;
    g.scene_changer->change_scene("Options_AddMapping");
}

// Needs no saving, since layout and keys are stored when they change. A slot still waiting is
// dropped without a change.
void Options_Controls::go_back()
{
    if (m_leaving) return;
    m_leaving = true;
    game().scene_changer->change_scene("Options");
}

// Gives null for an unknown layout, which ready() relies on. find() is used because operator[]
// would add an entry and is not allowed in a const method.
Button* Options_Controls::layout_button(const std::string& layout) const
{
    auto it = m_layout_buttons.find(layout);
    return it == m_layout_buttons.end() ? nullptr : it->second;
}

Button* Options_Controls::key_button(const std::string& slot) const
{
    auto it = m_key_buttons.find(slot);
    return it == m_key_buttons.end() ? nullptr : it->second;
}

// This and the two getters below read nodes that ready() creates, so they may be called only after
// it.
bool Options_Controls::keyboard_picture_shown() const { return m_keyboard->visible; }
bool Options_Controls::gamepad_picture_shown() const { return m_gamepad->visible; }
const std::string& Options_Controls::hint_text() const { return m_hint->text; }
