/*
 * Lets the player browse cards in three layers, a list, a details panel over it and a full-size
 * picture, all built hidden by the constructor. `mode` must be set before load_list(), since it
 * decides which cards are listed, the title and whether a card can be confirmed. A press in the
 * grid leads to open_details(), and from there confirm() closes both panels and emits
 * member_confirmed, or cancel_details() goes back to the list. Except on Android, each step also
 * hands the keyboard focus on, so that it does not stay on a hidden button.
 */
#include "screens/element_CardsViewer.hpp"

#include "Game.hpp"
#include "engine/App.hpp"
#include "engine/Drawables.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/ScrollList.hpp"
#include "screens/ScreenDecor.hpp"
#include "screens/UniversalErrorMsg.hpp"
#include "scripts/Audio.hpp"
#include "scripts/ButtonLooks.hpp"
#include "scripts/CardCollection.hpp"
#include "scripts/Cards.hpp"

#include <algorithm>

using namespace engine;
namespace cc = card_collection;

namespace {

// A card of the grid: its thumbnail fitted inside the button's frame, keeping its aspect.
class CardThumbButton : public Button {
public:
    CardThumbButton(std::string name, TexturePtr thumb, Vec2 size) : Button(std::move(name), "", size), m_thumb(thumb)
    {
        focusable = true;
    }
    // Scales by the smaller of the two ratios so the whole picture fits, then centres it. On a 110
    // by 110 button the box is 100 by 100; a 200 by 100 picture gets k = 0.5, is drawn 100 by 50
    // and starts at (5, 30).
    void draw(Renderer& r, const Transform2D& xf, float opacity) const override
    {
        draw_frame(r, xf, opacity);
        // Without a picture the button still shows its frame and can be pressed.
        if (!m_thumb) return;
        const Vec2 box = size - Vec2{10, 10};
        const Vec2 tex = m_thumb->size();
        // Keeps an empty texture from causing a division by zero below.
        if (tex.x <= 0 || tex.y <= 0) return;
        const float k = std::min(box.x / tex.x, box.y / tex.y);
        const Vec2 drawn = tex * k;
        const Vec2 at = (size - drawn) / 2;
        r.draw_texture(*m_thumb, xf * Transform2D::make(at, 0, {1, 1}), opacity, {}, false, nullptr, drawn);
    }

private:
    TexturePtr m_thumb;
};

}  // namespace

// `card` starts as JSON null, which confirm() rejects, so nothing can be confirmed before a card
// has been opened.
element_CardsViewer::element_CardsViewer(Game& game)
    : Node("element_CardsViewer"), mode(cc::kSelectMemberToBand), card(nullptr), m_game(game)
{
    // Set before build_list(), which puts it in the title label. load_list() falls back to it for
    // modes that have no title of their own.
    layout_title = game.tr("CARDVIEW_CHOOSE_MEMBER");
    build_list();
    build_details();
    build_zoom();
}

void element_CardsViewer::build_list()
{
    Renderer& r = m_game.app.renderer();
    auto [root, panel] = add_modal_panel(*this, r, "List", {1168, 628}, {56, 84});
    m_list_root = root;
    m_list_root->visible = false;
    m_list_title = panel->add<Label>("Title", layout_title, 28);
    m_list_title->bold = true;
    m_list_title->position = {32, 22};
    m_list_title->width = 860;
    m_close_list = apply_button_looks(r, panel->add<Button>("Close", m_game.tr("CLOSE"), Vec2{200, 56}));
    m_close_list->position = {936, 16};
    m_close_list->shortcut_action = "ui_cancel";
    m_close_list->focusable = true;
    m_close_list->pressed.connect(*this, [this] { close_list(); });
    // Exactly as wide as its columns, to match the cell positions that load_list() works out.
    m_grid = panel->add<ScrollList>("Grid", Vec2{float(kColumns) * kCell, 520});
    m_grid->position = {50, 88};
    m_empty = panel->add<Label>("EmptyNotice", m_game.tr("CARDVIEW_EMPTY"), 24);
    m_empty->position = {80, 280};
    m_empty->width = 1008;
    m_empty->align = Align::Center;
    m_empty->color = {225, 215, 245, 255};
}

void element_CardsViewer::build_details()
{
    Renderer& r = m_game.app.renderer();
    // A plain pointer, not a structured binding: the lambdas below capture it.
    const ModalPanel modal = add_modal_panel(*this, r, "Details", {1168, 628}, {56, 72});
    NinePatch* panel = modal.panel;
    m_details_root = modal.root;
    m_details_root->visible = false;
    // Adds a label and files it in m_fields under `name`. That name is also the key looked up in
    // the card data, so it must match the record's key exactly or the label stays empty.
    auto field = [&](const char* name, Vec2 pos, int size, float width, Color color, bool bold) {
        auto* l = panel->add<Label>(std::string("Field_") + name, "", size);
        l->position = pos;
        l->width = width;
        l->color = color;
        l->bold = bold;
        m_fields.emplace_back(name, l);
    };
    const Color soft{225, 215, 245, 255}, pink{255, 150, 200, 255}, gold{255, 214, 92, 255};
    field("name_member", {32, 20}, 32, 560, Color{255, 255, 255, 255}, true);
    m_art = panel->add<Sprite>("Illustration");
    m_art->centered = false;
    m_art->position = {32, 76};
    m_art->size = {576, 360};
    // Has the same position and size as the illustration, so its shade dims the picture and
    // nothing else in the panel.
    m_locked = panel->add<Node>("Locked");
    m_locked->position = {32, 76};
    m_locked->add<ColorRect>("Shade", Vec2{576, 360}, Color{6, 4, 16, 190});
    auto* lock_text = m_locked->add<Label>("Text", m_game.tr("CARDVIEW_LOCKED"), 30);
    lock_text->bold = true;
    lock_text->position = {0, 160};
    lock_text->width = 576;
    lock_text->align = Align::Center;
    lock_text->color = gold;
    field("name_card", {640, 24}, 28, 496, gold, true);
    field("name_band", {640, 64}, 20, 496, pink, false);
    field("description_card", {640, 98}, 18, 496, soft, false);
    // Captions hold fixed, translated text. They are not put in m_fields, so open_details() does
    // not overwrite them.
    auto caption = [&](const char* name, const char* key, Vec2 pos) {
        auto* l = panel->add<Label>(name, m_game.tr(key), 17);
        l->position = pos;
        l->color = {190, 180, 215, 255};
    };
    caption("SkillCaption", "CARDVIEW_SKILL", {640, 136});
    field("skill_title", {640, 160}, 22, 496, Color{255, 255, 255, 255}, true);
    field("skill_description", {640, 194}, 19, 496, soft, false);
    caption("TimeCaption", "CARDVIEW_ACTIVE_TIME", {640, 330});
    field("skill_time", {640, 354}, 22, 230, gold, true);
    caption("CooldownCaption", "CARDVIEW_COOLDOWN", {890, 330});
    field("skill_cooldown", {890, 354}, 22, 230, gold, true);

    // Gives the four buttons of this panel their common look; callers change what differs, such as
    // the bold Confirm.
    auto button = [&](const char* name, const std::string& text, Vec2 pos, Vec2 size) {
        auto* b = apply_button_looks(r, panel->add<Button>(name, text, size));
        b->position = pos;
        b->focusable = true;
        b->font_size = 21;
        return b;
    };
    m_zoom = button("Zoom", m_game.tr("CARDVIEW_ZOOM"), {32, 458}, {280, 60});
    m_zoom->pressed.connect(*this, [this] { zoom(); });
    m_save = button("SaveIllustration", m_game.tr("CARDVIEW_SAVE_ART"), {328, 458}, {280, 60});
    m_save->pressed.connect(*this, [this] { save_illustration(); });
    m_confirm = button("Confirm", m_game.tr("CARDVIEW_CONFIRM"), {640, 538}, {240, 64});
    m_confirm->bold = true;
    m_confirm->pressed.connect(*this, [this] { confirm(); });
    m_cancel = button("Cancel", m_game.tr("CARDVIEW_CANCEL"), {896, 538}, {240, 64});
    m_cancel->shortcut_action = "ui_cancel";
    m_cancel->pressed.connect(*this, [this] { cancel_details(); });
}

void element_CardsViewer::build_zoom()
{
    Renderer& r = m_game.app.renderer();
    m_zoom_root = add<Node>("FullSize");
    m_zoom_root->add_to_group(Control::kFocusScopeGroup);
    m_zoom_root->visible = false;
    m_zoom_root->add<ModalShade>("Shade", Vec2{1280, 720}, Color{0, 0, 0, 235});
    m_zoom_art = m_zoom_root->add<Sprite>("Illustration");
    m_zoom_art->centered = false;
    m_zoom_art->position = {64, 20};
    m_zoom_art->size = {1088, 680};
    m_zoom_close = apply_button_looks(r, m_zoom_root->add<Button>("Close", m_game.tr("CLOSE"), Vec2{180, 56}));
    m_zoom_close->position = {1080, 640};
    m_zoom_close->focusable = true;
    m_zoom_close->shortcut_action = "ui_cancel";
    m_zoom_close->pressed.connect(*this, [this] { close_zoom(); });
}

// Rebuilds the grid from the player's current cards and shows it. `idx_member_to_change` is the
// band position that confirm() will fill when the mode is selecting a member.
void element_CardsViewer::load_list(int idx_member_to_change)
{
    Renderer& r = m_game.app.renderer();
    // The old buttons go first: card_button() finds a card by its index among the grid's children,
    // so leftovers would shift each new card away from its place.
    Node* content = m_grid->content();
    while (!content->children().empty()) content->remove_child(content->children().back().get());
    // A list opened again starts at the top, not where the previous one was left.
    m_grid->scroll_to(0);
    position_member_to_change = idx_member_to_change;

    const std::string key = cc::list_title_key(mode);
    m_list_title->text = key.empty() ? layout_title : m_game.tr(key);
    m_listed = cc::cards_for_mode(m_game.vars.player, mode);
    for (std::size_t i = 0; i < m_listed.size(); ++i) {
        const std::string id = m_listed[i];
        auto* b = m_grid->add_item<CardThumbButton>("Card_" + id, r.texture("character_cards/" + id + "/thumb.png"),
                                                    Vec2{kCell - 12, kCell - 12});
        apply_button_looks(r, b);
        // The button is 12 smaller than its cell and set in by 6, which leaves 12 between
        // neighbours. The remainder of i picks the column and the quotient the row.
        b->position = {float(i % kColumns) * kCell + 6, float(i / kColumns) * kCell + 6};
        // The id and index are captured by value because the loop variables are gone when the
        // press comes. The index lets cancel_details() return the focus to this card.
        b->pressed.connect(*this, [this, id, i] {
            m_opened_from = i;
            open_details(id);
        });
    }
    m_empty->visible = m_listed.empty();
    m_list_root->visible = true;
    if (m_game.is_android()) return;
    // An empty list has no first card, so the focus goes to Close instead.
    if (Button* first = card_button(0)) first->grab_focus();
    else m_close_list->grab_focus();
}

bool element_CardsViewer::band_has_member(const std::string& name_member, int idx_band) const
{
    return cc::band_has_member(m_game.vars.player, name_member, idx_band);
}

// Loads the card's record into `card`, where confirm() reads it, and fills the panel from it.
void element_CardsViewer::open_details(const std::string& card_id)
{
    m_game.audio->play_sfx("btn_accept");
    card = Cards(m_game.translation).get_card_data(card_id);
    for (auto& [name, label] : m_fields) {
        const auto it = card.find(name);
        // A field that is missing, null or not a string clears its label; otherwise the text of
        // the card opened before would remain.
        label->text = it != card.end() && it->is_string() ? it->get<std::string>() : std::string();
    }
    const std::string art = "character_cards/" + card_id + "/card.jpg";
    m_art->texture = m_game.app.renderer().texture(art);
    m_details_root->visible = true;

    // The layout's state, then what the mode changes in it.
    m_locked->visible = false;
    // These are set on each opening because the panel is reused: an earlier card may have been
    // opened in a viewing mode that hid Confirm.
    m_confirm->visible = true;
    m_cancel->text = m_game.tr("CARDVIEW_CANCEL");
    if (mode == cc::kViewMyCards || mode == cc::kViewAvailableCards) {
        // Both viewing modes turn the panel into a plain display with a Close button, but only the
        // available cards carry the locked mark.
        m_locked->visible = mode == cc::kViewAvailableCards;
        m_confirm->visible = false;
        m_cancel->text = m_game.tr("CLOSE");
    }
    // Confirm cannot take the focus in the modes that hide it, so Cancel gets it there.
    if (!m_game.is_android()) (m_confirm->visible ? m_confirm : m_cancel)->grab_focus();
}

// Accepts the opened card. Only the band selection mode changes the player's band here; in the
// other modes the listener gets "OK" and the chosen record remains in `card`.
void element_CardsViewer::confirm()
{
    // A record without a text id cannot be placed, so it is refused before a sound is played or a
    // panel closed.
    if (!m_details_root->visible || !card.is_object() || !card.value("id_card", Json()).is_string()) return;
    m_game.audio->play_sfx("btn_accept");
    const std::string id = card["id_card"].get<std::string>();
    if (mode == cc::kSelectMemberToBand) {
        const cc::Placement placed = cc::place_in_selected_band(m_game.vars.player, position_member_to_change, id);
        // A repeated member is reported with both panels still open, so the player can cancel and
        // pick another card.
        if (placed == cc::Placement::MemberRepeat) {
            member_confirmed.emit("MEMBER_REPEAT");
            return;
        }
    }
    m_list_root->visible = false;
    m_details_root->visible = false;
    if (!m_game.is_android())
        if (Control* c = list_closed_focus.get()) c->grab_focus();
    member_confirmed.emit("OK");
}

// Returns to the list, which stayed open beneath, without choosing a card.
void element_CardsViewer::cancel_details()
{
    if (!m_details_root->visible) return;
    m_game.audio->play_sfx("btn_back");
    m_details_root->visible = false;
    if (m_game.is_android()) return;
    // The focus goes back to the card that was opened; if there is no button at that index, Close
    // takes it.
    if (Button* b = card_button(m_opened_from)) b->grab_focus();
    else m_close_list->grab_focus();
}

void element_CardsViewer::zoom()
{
    if (!m_details_root->visible) return;
    m_game.audio->play_sfx("btn_accept");
    // Reuses the texture that open_details() has already put in the panel, so both views show the
    // same picture.
    m_zoom_art->texture = m_art->texture;
    m_zoom_root->visible = true;
    if (!m_game.is_android()) m_zoom_close->grab_focus();
}

// The details panel is still open beneath, so the focus returns to the Zoom button that led here.
void element_CardsViewer::close_zoom()
{
    if (!m_zoom_root->visible) return;
    m_game.audio->play_sfx("btn_back");
    m_zoom_root->visible = false;
    if (!m_game.is_android()) m_zoom->grab_focus();
}

void element_CardsViewer::save_illustration()
{
    m_game.audio->play_sfx("btn_accept");
    m_game.error_msg->show_msg("SAVEILLUSTRATIONNOTICE");
}

// Leaves without a choice: unlike confirm(), it does not emit member_confirmed.
void element_CardsViewer::close_list()
{
    if (!m_list_root->visible) return;
    m_game.audio->play_sfx("btn_back");
    m_list_root->visible = false;
    if (!m_game.is_android())
        if (Control* c = list_closed_focus.get()) c->grab_focus();
}

bool element_CardsViewer::list_shown() const { return m_list_root->visible; }
bool element_CardsViewer::details_shown() const { return m_details_root->visible; }
bool element_CardsViewer::zoom_shown() const { return m_zoom_root->visible; }
// The notice keeps its own flag when the list is hidden, so the list's flag has to be checked too.
bool element_CardsViewer::empty_notice_shown() const { return m_list_root->visible && m_empty->visible; }
bool element_CardsViewer::locked_mark_shown() const { return m_details_root->visible && m_locked->visible; }
const std::string& element_CardsViewer::list_title_text() const { return m_list_title->text; }

// Returns null for an index past the end or a child that is not a button. load_list() and
// cancel_details() rely on this to fall back to Close.
Button* element_CardsViewer::card_button(std::size_t i) const
{
    const auto& items = m_grid->content()->children();
    return i < items.size() ? dynamic_cast<Button*>(items[i].get()) : nullptr;
}

const std::string& element_CardsViewer::detail_text(const std::string& field) const
{
    // Static, so that the reference returned for an unknown field name stays valid after the call.
    static const std::string none;
    for (const auto& [name, label] : m_fields)
        if (name == field) return label->text;
    return none;
}
