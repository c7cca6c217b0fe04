/*
 * Draws a small hint for the button or key that triggers an action, in the style of the configured
 * control layout. refresh() reads the layout, resolves the action to a shown name and a caption,
 * and then turns on either a picture or one of two labels. It runs once in ready(); after a change
 * of layout, bindings or action it has to be called again. The shown name is also what input()
 * compares with incoming actions to play the press animation.
 */
#include "screens/element_btn_icon.hpp"

#include "Game.hpp"
#include "engine/Animation.hpp"
#include "engine/App.hpp"
#include "engine/Drawables.hpp"
#include "engine/Input.hpp"
#include "engine/ui/Utf8.hpp"
#include "scripts/Config.hpp"
#include "scripts/KeyBindings.hpp"

#include <map>

using namespace engine;

namespace {
// One row holds the name of the same action in each layout. The play and xbox names double as file
// names of the icon pictures, so they must match the assets.
struct Names {
    const char* play;
    const char* xbox;
    const char* key;
};
const std::map<std::string, Names>& name_table()
{
    static const std::map<std::string, Names> t = {
        {"A", {"CIRCLE", "B", "Esc"}},
        {"B", {"CROSS", "A", "Enter"}},
        {"X", {"SQUARE", "X", "Esc"}},
        {"Y", {"TRIANGLE", "Y", "Y"}},
        {"L", {"L1", "LB", "S"}},
        {"R", {"R1", "RB", "_"}},
        {"N1", {"L1", "LB", "S"}},
        {"N2", {"LEFT", "LEFT", "D"}},
        {"N3", {"DOWN", "DOWN", "F"}},
        {"N4", {"CROSS", "A", "J"}},
        {"N5", {"CIRCLE", "B", "K"}},
        {"N6", {"R1", "RB", "L"}},
        // The menu's select action: its own key on the keyboard, the square/X button on a gamepad.
        {"SELECT", {"SQUARE", "X", "Tab"}},
    };
    return t;
}
// The width of the plate's face, inside its rim.
constexpr float kFace = 36;
// Arrow names have no row in the table and so pass through shown_name_for() unchanged in every
// layout.
bool is_arrow(const std::string& a) { return a == "UP" || a == "DOWN" || a == "LEFT" || a == "RIGHT"; }
// The bound action whose key an icon shows on the keyboard ("L" shows the first lane's), or empty.
std::string lane_of(const std::string& a)
{
    if (a == "L") return "n1";
    if (a == "SELECT") return "ui_select";
    if (a.size() == 2 && a[0] == 'N' && a[1] >= '1' && a[1] <= '6') return std::string("n") + a[1];
    return {};
}
}  // namespace

element_btn_icon::element_btn_icon(Game& game, std::string act, std::string name)
    : Node(std::move(name)), action(std::move(act)), m_game(game)
{
    // Plate, picture and labels hang under this inner node so that the press animation can scale
    // it without overwriting the scale a host sets on the icon itself.
    m_body = add<Node>("Body");
    Renderer& r = game.app.renderer();
    m_plate = m_body->add<Sprite>("Plate", r.texture("assets/icons/key_plate.png"));
    m_plate->size = {44, 44};
    m_picture = m_body->add<Sprite>("Picture");
    m_picture->size = {44, 44};
    // Both labels keep within the plate's face: a long key name shrinks, then is cut.
    m_big = m_body->add<Label>("Big", "", 24);
    m_big->bold = true;
    m_big->align = Align::Center;
    // Starting at -18 with a width of 36 centres the text on the node's origin.
    m_big->position = {-kFace / 2, -15};
    m_big->width = kFace;
    m_big->max_lines = 1;
    m_big->min_font_size = 13;
    m_big->color = {40, 40, 52, 255};
    m_small = m_body->add<Label>("Small", "", 13);
    m_small->bold = true;
    m_small->align = Align::Center;
    m_small->position = {-kFace / 2, -8};
    m_small->width = kFace;
    m_small->max_lines = 1;
    m_small->min_font_size = 9;
    m_small->color = {40, 40, 52, 255};
    m_anim = add<AnimationPlayer>("Anim");
    m_anim->add("pressed", 0.18)
        .key_scale(m_body, 0, {1, 1})
        .key_scale(m_body, 0.06, {0.82f, 0.82f})
        .key_scale(m_body, 0.18, {1, 1});
}

std::string element_btn_icon::shown_name_for(const std::string& action, const std::string& scheme,
                                             const engine::Input* input)
{
    // On the keyboard the first key bound to the action wins over the table, so a rebound key
    // shows its real name. Without an input, or with nothing bound, the table's default is used:
    // "N1" then gives "S".
    if (input && scheme == "key" && !lane_of(action).empty()) {
        const auto keys = input->keys_of(lane_of(action));
        if (!keys.empty()) return key_bindings::key_label(keys.front());
    }
    auto it = name_table().find(action);
    // An action without a row shows its own name, as does any action under an unknown layout.
    if (it == name_table().end()) return action;
    if (scheme == "play") return it->second.play;
    if (scheme == "xbox") return it->second.xbox;
    if (scheme == "key") return it->second.key;
    return action;
}

// Compares a pressed action with the name on the icon, not with the icon's own action. Under xbox,
// for example, action "A" is shown as "B" and so answers to ui_cancel. The actions n2 to n5 match
// no name.
bool element_btn_icon::press_matches(const std::string& a, const std::string& s)
{
    if (a == "ui_accept") return s == "A" || s == "CROSS" || s == "Enter";
    if (a == "ui_cancel") return s == "B" || s == "CIRCLE" || s == "Esc";
    if (a == "ui_up") return s == "UP";
    if (a == "ui_down") return s == "DOWN";
    if (a == "ui_left") return s == "LEFT";
    if (a == "ui_right") return s == "RIGHT";
    if (a == "ui_select") return s == "X" || s == "SQUARE" || s == "Tab";
    if (a == "n1") return s == "L1" || s == "LB";
    if (a == "n6") return s == "R1" || s == "RB";
    return false;
}

void element_btn_icon::ready() { refresh(); }

void element_btn_icon::refresh()
{
    std::string layout = m_game.config ? m_game.config->get_string("controls", "layout") : "key";
    // All three are hidden first because the branches below only switch on the one they need.
    m_picture->visible = m_big->visible = m_small->visible = false;
    if (m_game.is_android() || layout == "hidden") {
        visible = false;
        // Clearing both strings keeps a hidden icon from reporting the name it showed before.
        m_shown.clear();
        m_caption.clear();
        return;
    }
    visible = true;
    // This has to be set before caption_for(), which reads the member to decide whether to
    // translate a key name.
    scheme = layout;
    m_plate->visible = show_bg && !(is_arrow(action) || action == "R" || action == "L");
    m_shown = shown_name_for(action, scheme, &m_game.app.input());
    m_caption = caption_for(m_shown);
    // Gamepad layouts always use a picture. On the keyboard, Enter, Esc and bound keys whose
    // caption is longer than two characters take the small label, arrows take a picture, and the
    // rest take the big label.
    if (scheme == "play" || scheme == "xbox") {
        m_picture->texture = m_game.app.renderer().texture("assets/icons/" + m_shown + ".png");
        m_picture->visible = true;
    } else if (m_shown == "Enter" || m_shown == "Esc" ||
               (!lane_of(action).empty() && utf8_count(m_caption, m_caption.size()) > 2)) {
        m_small->text = m_caption;
        m_small->visible = true;
    } else if (is_arrow(m_shown)) {
        m_picture->texture = m_game.app.renderer().texture("assets/icons/" + m_shown + ".png");
        m_picture->visible = true;
    } else {
        m_big->text = m_caption;
        m_big->visible = true;
    }
}

// Gives the translated label of the key, while the shown name stays untranslated for comparisons
// and file names. Bound keys come first, then the three named defaults; any other name, such as
// "Y", is returned as it is.
std::string element_btn_icon::caption_for(const std::string& shown) const
{
    if (scheme != "key") return shown;
    SDL_Scancode key = SDL_SCANCODE_UNKNOWN;
    const std::string lane = lane_of(action);
    const auto keys = lane.empty() ? std::vector<SDL_Scancode>{} : m_game.app.input().keys_of(lane);
    if (!keys.empty()) key = keys.front();
    else if (shown == "Enter") key = SDL_SCANCODE_RETURN;
    else if (shown == "Esc") key = SDL_SCANCODE_ESCAPE;
    else if (shown == "Tab") key = SDL_SCANCODE_TAB;
    return key == SDL_SCANCODE_UNKNOWN ? shown : key_bindings::key_label(key, m_game.translation);
}

// These queries also test the node itself, because refresh() returns early for a hidden icon and
// leaves the plate's own flag untouched.
bool element_btn_icon::picture_shown() const { return visible && m_picture->visible; }
bool element_btn_icon::big_label_shown() const { return visible && m_big->visible; }
bool element_btn_icon::small_label_shown() const { return visible && m_small->visible; }
bool element_btn_icon::plate_shown() const { return visible && m_plate->visible; }
bool element_btn_icon::press_anim_playing() const { return m_anim->is_playing(); }

void element_btn_icon::input(InputEvent& ev)
{
    // The event is not marked as handled, so the animation never keeps the press from whoever acts
    // on it.
    if (!show_pressed_anim || !visible || ev.type != InputEvent::Type::Action || !ev.pressed) return;
    if (press_matches(ev.action, m_shown)) m_anim->play("pressed");
}
