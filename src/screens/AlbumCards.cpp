/*
 * Shows two panels, one for owned cards and one for missing cards, with a count and a button in
 * each. Both buttons lead to open(), which hands the chosen mode to a single shared viewer and has
 * it load the list. The mode strings from card_collection tie together the counts, the buttons and
 * the viewer.
 */
#include "screens/AlbumCards.hpp"

#include "Game.hpp"
#include "engine/App.hpp"
#include "engine/Drawables.hpp"
#include "engine/ui/Button.hpp"
#include "screens/ScreenDecor.hpp"
#include "screens/element_CardsViewer.hpp"
#include "screens/element_ScreenTitle.hpp"
#include "scripts/Audio.hpp"
#include "scripts/ButtonLooks.hpp"
#include "scripts/CardCollection.hpp"
#include "scripts/Cards.hpp"

using namespace engine;
namespace cc = card_collection;

AlbumCards::AlbumCards(Game& game) : Screen(game, "AlbumCards") {}

void AlbumCards::ready()
{
    Game& g = game();
    Renderer& r = g.app.renderer();
    add_backdrop(*this, r, Color{10, 6, 26, 170});

    // The counts are taken once here and written into the labels as text, so they do not follow
    // later changes to the player's cards.
    const std::size_t owned = cc::cards_for_mode(g.vars.player, cc::kViewMyCards).size();
    const std::size_t missing = cc::cards_for_mode(g.vars.player, cc::kViewAvailableCards).size();
    // Builds one panel and returns its button. Capturing by reference is fine because it runs only
    // inside ready(); the press handler outlives that call, so it copies mode.
    auto entry = [&](const char* name, const char* key, const char* desc, std::size_t count, float x,
                     const std::string& mode) {
        auto* panel =
            add<NinePatch>(std::string("Panel_") + name, r.texture("assets/ui/panel.png"), Vec2{540, 420}, 24);
        panel->position = {x, 170};
        auto* b = apply_button_looks(r, panel->add<Button>(name, g.tr(key), Vec2{460, 96}), {.big = true});
        b->position = {40, 40};
        b->font_size = 30;
        b->bold = true;
        b->focusable = true;
        b->icon = r.texture("assets/star2.png");
        b->icon_size = {48, 48};
        b->pressed.connect(*this, [this, mode] { open(mode); });
        auto* n = panel->add<Label>("Count", std::to_string(count), 64);
        n->bold = true;
        n->position = {40, 170};
        n->width = 460;
        n->align = Align::Center;
        n->color = {255, 214, 92, 255};
        auto* d = panel->add<Label>("Desc", g.tr(desc), 20);
        d->position = {40, 270};
        d->width = 460;
        d->align = Align::Center;
        d->color = {225, 215, 245, 255};
        return b;
    };
    // Panels are 540 wide: the first spans 80 to 620, the second 660 to 1200, with a gap of 40
    // between them.
    m_mine = entry("MyCards", "CARDSALBUM", "ALBUM_MINE_DESC", owned, 80, cc::kViewMyCards);
    m_missing = entry("MissingCards", "AVAILABLECARDS", "ALBUM_MISSING_DESC", missing, 660, cc::kViewAvailableCards);

    auto* title = add<element_ScreenTitle>(g, "ALBUM_TITLE");
    title->connect_default_back();
    m_viewer = add<element_CardsViewer>(g);
    m_viewer->list_closed_focus = m_mine;
    if (!g.is_android()) m_mine->grab_focus();
}

void AlbumCards::open(const std::string& mode)
{
    Game& g = game();
    g.audio->play_sfx("btn_accept");
    m_viewer->mode = mode;
    // Points the focus at the button that matches the mode, so closing the list returns to where
    // the player came from. Any mode other than kViewMyCards counts as the missing cards.
    m_viewer->list_closed_focus = mode == cc::kViewMyCards ? m_mine : m_missing;
    m_viewer->load_list(0);
}
