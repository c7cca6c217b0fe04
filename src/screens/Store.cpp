/*
 * Builds the shop page once in ready() and then reacts to signals. Pressing an offer opens a
 * confirmation panel, whose answer either starts the purchase behind a waiting panel or drops it;
 * the item's bought signal then hides that panel and, on success, refreshes the balance and saves.
 * The item being confirmed is remembered between those steps in m_item. Other methods use nodes
 * that ready() creates, so it has to run first.
 */
#include "screens/Store.hpp"

#include "Game.hpp"
#include "engine/App.hpp"
#include "engine/Drawables.hpp"
#include "engine/ui/Button.hpp"
#include "screens/SceneChanger.hpp"
#include "screens/ScreenDecor.hpp"
#include "screens/UniversalErrorMsg.hpp"
#include "screens/element_ScreenTitle.hpp"
#include "screens/element_StoreItem.hpp"
#include "scripts/Audio.hpp"
#include "scripts/ButtonLooks.hpp"
#include "scripts/SaveData.hpp"
#include "scripts/StoreOffers.hpp"

using namespace engine;

Store::Store(Game& game) : Screen(game, "Store") {}

void Store::ready()
{
    Game& g = game();
    Renderer& r = g.app.renderer();
    add_backdrop(*this, r, Color{10, 6, 26, 170});

    m_balance = add_balance_panel(*this, r);

    // The tab of the section on show is the selected one.
    auto tabs = std::make_shared<ButtonGroup>();
    // Makes one section tab at the given x. The tabs share one button group, so the section on
    // show can be marked by pressing its tab.
    auto tab = [&](const char* section, const char* key, const char* icon, float x) {
        auto* b = apply_button_looks(r, add<Button>(std::string("Tab_") + section, g.tr(key), Vec2{300, 60}));
        b->position = {x, 102};
        b->set_button_group(tabs);
        b->focusable = true;
        b->font_size = 22;
        b->icon = r.texture(icon);
        b->icon_size = {36, 36};
        // The handler runs long after this call has returned, so it captures its own copy of the
        // section name.
        const std::string s = section;
        b->pressed.connect(*this, [this, s] { show_section(s); });
        return b;
    };
    m_coin_tab = tab(store::kStarCoinSection, "STORE_COINS_SECTION", "assets/star_coin_icon.png", 40);
    m_sticker_tab = tab(store::kStickerSection, "STORE_STICKERS_SECTION", "assets/gacha_sticker.png", 356);

    // Builds one section's panel with an item per offer and records the items in `out`, in offer
    // order. focus_section() and refresh() later walk those lists instead of searching the node
    // tree.
    auto section = [&](const char* name, const std::vector<store::Offer>& offers,
                       std::vector<element_StoreItem*>& out) {
        auto* panel = add<Node>(name);
        panel->position = {40, 186};
        for (std::size_t i = 0; i < offers.size(); ++i) {
            auto* item = panel->add<element_StoreItem>(g, "Item" + std::to_string(i + 1), offers[i]);
            // Three items to a row: the fifth offer has i = 4, so column 4 % 3 = 1 and row 4 / 3 =
            // 1, which puts it at (404, 228).
            item->position = {float(i % 3) * 404.f, float(i / 3) * 228.f};
            item->btn_pressed.connect(*this,
                                      [this](element_StoreItem* it, const Json& data) { on_item_pressed(it, data); });
            item->bought.connect(*this, [this](bool ok) { on_bought(ok); });
            out.push_back(item);
        }
        return panel;
    };
    m_coin_panel = section(store::kStarCoinSection, store::star_coin_offers(), m_coin_items);
    m_sticker_panel = section(store::kStickerSection, store::sticker_offers(), m_sticker_items);
    // The coin section is shown first, so its tab is pressed here from code to match the visible
    // panel.
    m_sticker_panel->visible = false;
    m_coin_tab->set_button_pressed(true);

    auto* title = add<element_ScreenTitle>(g, "STORE_TITLE");
    title->back.connect(*this, [this] {
        // A second press on the way out must not ask for another scene change. on_item_pressed()
        // reads the same flag, so no purchase can be opened once the player is leaving.
        if (m_leaving) return;
        m_leaving = true;
        game().scene_changer->change_scene("MainScr");
    });

    auto [croot, cpanel] = add_modal_panel(*this, r, "Confirmation", {760, 300}, {260, 200});
    m_confirm_root = croot;
    m_confirm_root->visible = false;
    m_confirm_text = cpanel->add<Label>("Text", "", 28);
    m_confirm_text->bold = true;
    m_confirm_text->position = {40, 48};
    m_confirm_text->width = 680;
    m_confirm_text->align = Align::Center;
    m_yes = apply_button_looks(r, cpanel->add<Button>("Yes", g.tr("STORE_YES"), Vec2{300, 70}), {.big = true});
    m_yes->position = {400, 196};
    m_yes->font_size = 26;
    m_yes->bold = true;
    m_yes->focusable = true;
    m_yes->pressed.connect(*this, [this] { answer(true); });
    m_no = apply_button_looks(r, cpanel->add<Button>("No", g.tr("STORE_NO"), Vec2{300, 70}));
    m_no->position = {60, 196};
    m_no->font_size = 24;
    m_no->focusable = true;
    // The cancel action is tied to No, so backing out of the question declines the purchase.
    m_no->shortcut_action = "ui_cancel";
    m_no->pressed.connect(*this, [this] { answer(false); });

    auto [broot, bpanel] = add_modal_panel(*this, r, "Buying", {520, 150}, {380, 285});
    m_buying = broot;
    m_buying->visible = false;
    auto* wait = bpanel->add<Label>("Text", g.tr("STORE_BUYING"), 28);
    wait->bold = true;
    wait->position = {20, 54};
    wait->width = 480;
    wait->align = Align::Center;

    // Comes last because it writes to the balance panel and to the coin items built above.
    refresh();
    if (!g.is_android()) focus_section(store::kStarCoinSection);
}

// The first item that can be bought, or the section's own button when none can.
void Store::focus_section(const std::string& section)
{
    for (element_StoreItem* item : items(section))
        if (item->grab_focus()) return;
    (section == store::kStickerSection ? m_sticker_tab : m_coin_tab)->grab_focus();
}

void Store::refresh()
{
    m_balance.show(game().vars.player);
    for (element_StoreItem* item : m_coin_items) item->update_btn_status();
}

// `section` must be one of the two store constants: with other text both panels would end up
// hidden. The tab is pressed here as well, so a call that did not come from the tab still marks
// the right one.
void Store::show_section(const std::string& section)
{
    Game& g = game();
    g.audio->play_sfx("btn_change");
    m_coin_panel->visible = section == store::kStarCoinSection;
    m_sticker_panel->visible = section == store::kStickerSection;
    (section == store::kStickerSection ? m_sticker_tab : m_coin_tab)->set_button_pressed(true);
    if (!g.is_android()) focus_section(section);
}

// Fills the question with the amount, the item's name, the cost and the currency's name, in that
// order. A missing number reads as 0 and a missing name as empty text. The item is kept for
// answer(), which does the buying.
void Store::on_item_pressed(element_StoreItem* item, const Json& data)
{
    Game& g = game();
    if (m_leaving) return;
    m_confirm_text->text =
        g.translation.tr_format("ARESUREBUY",
                                {std::to_string(data.value("value", 0LL)), data.value("name", std::string()),
                                 std::to_string(data.value("cost", 0LL)), data.value("name_cost", std::string())});
    m_confirm_root->visible = true;
    m_item = item;
    if (!g.is_android()) m_yes->grab_focus();
}

void Store::answer(bool yes)
{
    Game& g = game();
    // Hiding the panel first and refusing an answer while it is hidden means one question can
    // start at most one purchase.
    if (!m_confirm_root->visible) return;
    m_confirm_root->visible = false;
    // The reference can come back empty, so the item is checked before it is bought from or given
    // the focus.
    element_StoreItem* item = m_item.get();
    if (yes && item) {
        g.audio->play_sfx("skill_activated_oneshot_bus_sfx");
        // Shown before buy(), because on_bought() hides it: if the result arrives during the call,
        // the reverse order would leave the waiting panel up.
        m_buying->visible = true;
        item->buy();
    } else {
        g.audio->play_sfx("btn_back");
    }
    if (!g.is_android() && item) {
        // An item that refuses the focus, as its return value tells, hands it to the coin tab so
        // that keyboard and gamepad players keep a place on the screen.
        if (!item->grab_focus()) m_coin_tab->grab_focus();
    }
}

// Ends the purchase either way by taking down the waiting panel. Only a success redraws the
// balances and writes the save; a failure just shows the error text.
void Store::on_bought(bool status)
{
    Game& g = game();
    m_buying->visible = false;
    if (status) {
        refresh();
        g.error_msg->show_msg("PURCHASESUCCESS");
        SaveData(g.vars, &g.resources).save_savedata();
    } else {
        g.error_msg->show_msg("UNKERROR");
    }
}

// Text other than the sticker section's name selects the coin list, so there is always a list to
// return a reference to.
const std::vector<element_StoreItem*>& Store::items(const std::string& section) const
{
    return section == store::kStickerSection ? m_sticker_items : m_coin_items;
}
bool Store::confirmation_shown() const { return m_confirm_root->visible; }
bool Store::buying_shown() const { return m_buying->visible; }
bool Store::section_shown(const std::string& section) const
{
    return (section == store::kStickerSection ? m_sticker_panel : m_coin_panel)->visible;
}
const std::string& Store::confirm_text() const { return m_confirm_text->text; }
const std::string& Store::coins_text() const { return m_balance.coins->text; }
const std::string& Store::stickers_text() const { return m_balance.stickers->text; }
