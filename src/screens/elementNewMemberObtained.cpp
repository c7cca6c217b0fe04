/*
 * Shows a won card in two phases on nodes built once and kept hidden between uses. set_card_info()
 * fills in the card, puts the tap area over it and plays the show; tap() lifts the curtain and
 * enables Continue; continue_pressed() hides the reveal and emits `closed`. The tap area's visible
 * flag tells the two phases apart, and the card record is kept so that tap() can read its rarity.
 * The same object can then be used for the next card.
 */
#include "screens/elementNewMemberObtained.hpp"

#include "Game.hpp"
#include "engine/Animation.hpp"
#include "engine/App.hpp"
#include "engine/Console.hpp"
#include "engine/Drawables.hpp"
#include "engine/Input.hpp"
#include "engine/ui/Button.hpp"
#include "screens/ScreenDecor.hpp"
#include "scripts/Audio.hpp"
#include "scripts/ButtonLooks.hpp"

using namespace engine;

elementNewMemberObtained::elementNewMemberObtained(Game& game) : Node("elementNewMemberObtained"), m_game(game)
{
    Renderer& r = game.app.renderer();
    visible = false;
    add_to_group(Control::kFocusScopeGroup);
    add<ModalShade>("Shade", Vec2{1280, 720}, Color{6, 4, 16, 245});
    auto* glow = add<Sprite>("Glow", r.texture("assets/glow_center.png"));
    glow->position = {640, 300};
    glow->size = {900, 700};
    glow->opacity = 0.5f;

    m_art = add<Sprite>("Illustration");
    m_art->centered = false;
    m_art->position = {96, 40};
    m_art->size = {720, 450};
    m_member = add<Label>("Member", "", 34);
    m_member->bold = true;
    m_member->position = {96, 510};
    m_member->width = 560;
    m_member->shadow = {0, 0, 0, 180};
    for (std::size_t i = 0; i < m_stars.size(); ++i) {
        auto* star = add<Label>("Star" + std::to_string(i + 1), "\xE2\x98\x85", 40);  // a black star
        star->position = {96.f + float(i) * 46.f, 560};
        star->color = {255, 214, 92, 255};
        star->shadow = {0, 0, 0, 180};
        m_stars[i] = star;
    }
    // The order fixes which figure is which: set_card_info() uses the same list to choose the
    // picture for each index.
    const char* looks[] = {"fail", "normal", "good"};
    for (std::size_t i = 0; i < m_figures.size(); ++i) {
        auto* fig = add<Sprite>(std::string("Chibi_") + looks[i]);
        fig->centered = false;
        fig->size = {120, 144};
        // A step of 130 leaves a gap of 10 between figures 120 wide, at x = 850, 980 and 1110; the
        // last one ends at 1230, inside the 1280 wide screen.
        fig->position = {850.f + float(i) * 130.f, 300};
        m_figures[i] = fig;
    }
    m_continue =
        apply_button_looks(r, add<Button>("Continue", game.tr("REVEAL_CONTINUE"), Vec2{300, 72}), {.big = true});
    m_continue->position = {900, 600};
    m_continue->font_size = 28;
    m_continue->bold = true;
    m_continue->focusable = true;
    m_continue->pressed.connect(*this, [this] { continue_pressed(); });

    // Over the card until the show ends or a tap cuts it short.
    m_pre_show = add<Node>("PreShow");
    m_pre_show->add<ColorRect>("Curtain", Vec2{1280, 720}, Color{8, 4, 20, 255});
    auto* lights = m_pre_show->add<Sprite>("Lights", r.texture("assets/glow_center.png"));
    lights->position = {640, 330};
    lights->size = {700, 520};
    m_pre_text = m_pre_show->add<Label>("Text", "", 30);
    m_pre_text->position = {140, 300};
    m_pre_text->width = 1000;
    m_pre_text->align = Align::Center;
    auto* hint = m_pre_show->add<Label>("Hint", game.tr("REVEAL_TAP"), 26);
    hint->position = {140, 560};
    hint->width = 1000;
    hint->align = Align::Center;
    hint->color = {255, 214, 92, 255};
    m_anim = add<AnimationPlayer>("AnimationPlayer");
    // The lights grow steadily from 0.2 to 1.6 over the whole show. The hint fades in by 0.6
    // seconds, dips to 0.3 at 1.2 and is back at full at 1.8, which makes it blink once.
    m_anim->add("show", kShowLength)
        .key(lights, Prop::ScaleX, 0, 0.2f)
        .key(lights, Prop::ScaleX, kShowLength, 1.6f)
        .key(lights, Prop::ScaleY, 0, 0.2f)
        .key(lights, Prop::ScaleY, kShowLength, 1.6f)
        .key(hint, Prop::Opacity, 0, 0)
        .key(hint, Prop::Opacity, 0.6, 1)
        .key(hint, Prop::Opacity, 1.2, 0.3f)
        .key(hint, Prop::Opacity, 1.8, 1);
    m_anim->animation_finished.connect(*this, [this](const std::string&) { m_continue->disabled = false; });

    // The tap area covers the whole screen; the accept action taps it too.
    m_tap = add<Button>("TapArea", "", Vec2{1280, 720});
    // Fully transparent in its states, so the button takes presses over the whole screen without
    // covering the show.
    m_tap->color_normal = m_tap->color_pressed = m_tap->color_disabled = Color{0, 0, 0, 0};
    m_tap->color_focus = Color{0, 0, 0, 0};
    m_tap->focusable = true;
    m_tap->pressed.connect(*this, [this] { tap(); });
}

// `card` must be a JSON object, since value() throws on other types. Text fields that are missing,
// null or not strings become empty, so nothing from the previous card stays on show.
void elementNewMemberObtained::set_card_info(const Json& card)
{
    Renderer& r = m_game.app.renderer();
    for (Label* s : m_stars) s->visible = false;
    // Continue stays off while the show runs, and the tap area made visible below blocks
    // continue_pressed() as well.
    m_continue->disabled = true;
    visible = true;
    move_to_front();

    // Copied because tap() needs the star count later, when the caller's record may be gone.
    m_card = card;
    const std::string id = card.value("id_card", Json()).is_string() ? card["id_card"].get<std::string>() : "";
    m_pre_text->text = card.value("description_card", Json()).is_string() ? card["description_card"].get<std::string>()
                                                                          : std::string();
    m_art->texture = r.texture("character_cards/" + id + "/card.jpg");
    m_member->text = card.value("name_member", Json()).is_string() ? card["name_member"].get<std::string>() : "";
    const char* looks[] = {"fail", "normal", "good"};
    for (std::size_t i = 0; i < m_figures.size(); ++i)
        m_figures[i]->texture = r.texture("character_cards/" + id + "/chibi_" + looks[i] + ".png");
    const int stars = card.value("stars", Json(0)).is_number_integer() ? card["stars"].get<int>() : 0;
    // With 3 stars the labels 0 to 2 are shown and label 3 is hidden. A count above four shows
    // four, and a value that is not an integer counts as 0.
    for (int i = 0; i < int(m_stars.size()); ++i) m_stars[std::size_t(i)]->visible = i < stars;

    // The music gives way to the crowd sound here; continue_pressed() brings music back.
    m_game.audio->stop_bgm();
    m_tap->visible = true;
    m_game.audio->play_sfx("live_start_people");
    m_anim->play("show");
    if (!m_game.is_android()) m_tap->grab_focus();
}

// Ends the show whether or not the animation has finished, and is the step that uncovers the card.
void elementNewMemberObtained::tap()
{
    // Once the tap area is hidden a further tap does nothing, so the sounds are not played twice
    // for one card.
    if (!visible || !m_tap->visible) return;
    m_tap->visible = false;
    m_continue->disabled = false;
    m_anim->stop();
    m_pre_show->visible = false;
    m_game.audio->stop_sfx("live_start_people");
    const int stars = m_card.value("stars", Json(0)).is_number_integer() ? m_card["stars"].get<int>() : 0;
    // The cheer is kept for cards of three stars or more.
    if (stars > 2) m_game.audio->play_sfx("people_cheer");
    m_game.audio->play_sfx("skill_activated_bus_sfx");
    print_line("empezar estrellas a emitirse");
    if (!m_game.is_android()) m_continue->grab_focus();
}

// Works only after tap(): while the tap area is up the press is ignored, even if Continue has
// already been enabled.
void elementNewMemberObtained::continue_pressed()
{
    if (!visible || m_tap->visible || m_continue->disabled) return;
    m_game.audio->stop_sfx("people_cheer");
    // Music that is already playing is left alone rather than replaced by another track.
    if (!m_game.audio->bgm_playing()) m_game.audio->play_random_bgm();
    m_game.audio->play_sfx("btn_accept");
    visible = false;
    // The curtain is put back while the reveal is hidden. set_card_info() does not show it again
    // itself, so without this the next card would appear uncovered.
    m_pre_show->visible = true;
    // Emitted last, so a listener may call set_card_info() for another card at once without this
    // method undoing it.
    closed.emit();
}

void elementNewMemberObtained::input(InputEvent& event)
{
    // Only action events are taken; events of other types go on with their handled flag unchanged.
    if (visible && event.type == InputEvent::Type::Action) event.handled = true;
}

bool elementNewMemberObtained::tap_area_shown() const { return visible && m_tap->visible; }
bool elementNewMemberObtained::continue_enabled() const { return !m_continue->disabled; }
// The curtain's own flag is set again when the reveal closes, so it means something only together
// with the reveal's.
bool elementNewMemberObtained::pre_show_shown() const { return visible && m_pre_show->visible; }
const std::string& elementNewMemberObtained::member_text() const { return m_member->text; }

// Counts the labels that are switched on, not the number in the card record, so the result lies
// between 0 and 4.
int elementNewMemberObtained::stars_shown() const
{
    int n = 0;
    for (const Label* s : m_stars) n += s->visible ? 1 : 0;
    return n;
}
