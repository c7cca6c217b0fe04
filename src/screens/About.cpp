/*
 * Builds a credits panel beside a panel of link buttons, both filled once in ready(). The table in
 * links() drives the second panel: its option string names the button, is passed to open_link() on
 * a press, and is the key under which button() finds it. A new page therefore needs only a new row
 * there, as long as the column still has room.
 */
#include "screens/About.hpp"

#include "BuildConfig.hpp"
#include "Game.hpp"
#include "engine/App.hpp"
#include "engine/Drawables.hpp"
#include "engine/ui/Button.hpp"
#include "screens/ScreenDecor.hpp"
#include "screens/UniversalErrorMsg.hpp"
#include "screens/element_ScreenTitle.hpp"
#include "scripts/Audio.hpp"
#include "scripts/ButtonLooks.hpp"

using namespace engine;

About::About(Game& game) : Screen(game, "About") {}

// Sections of the credits page, one per person or site.
const std::vector<About::Link>& About::links()
{
    // base must stand before list, whose rows are built from it. Both are made on the first call
    // and live until the program ends, so the returned reference stays valid.
    static const std::string base = build_config::kUrlCredits;
    static const std::vector<Link> list = {
        {"maker_blog", "ABOUT_MAKER_BLOG", base + "#maker-blog"},
        {"maker_social", "ABOUT_MAKER_SOCIAL", base + "#maker-social"},
        {"maker_art_1", "ABOUT_MAKER_ART_1", base + "#maker-art-1"},
        {"maker_art_2", "ABOUT_MAKER_ART_2", base + "#maker-art-2"},
        {"composer_social", "ABOUT_COMPOSER_SOCIAL", base + "#composer-social"},
        {"composer_music", "ABOUT_COMPOSER_MUSIC", base + "#composer-music"},
        {"music_site", "ABOUT_MUSIC_SITE", base + "#music-site"},
    };
    return list;
}

void About::ready()
{
    Game& g = game();
    Renderer& r = g.app.renderer();
    add_backdrop(*this, r, Color{10, 6, 26, 190});

    auto* credits = add<NinePatch>("Credits", r.texture("assets/ui/panel.png"), Vec2{640, 580}, 24);
    credits->position = {40, 110};
    auto* logo = credits->add<Sprite>("Logo", r.texture("assets/logo_encore.png"));
    logo->position = {320, 88};
    logo->size = {300, 150};
    auto* text = credits->add<Label>("Text", g.tr("ABOUT_CREDITS"), 19);
    text->position = {36, 176};
    text->width = 568;
    auto* maker = credits->add<Sprite>("MakerLogo", r.texture("assets/logo_maker.png"));
    maker->position = {170, 530};
    maker->size = {200, 80};
    auto* eng = credits->add<Sprite>("EngineLogo", r.texture("assets/logo_engine.png"));
    eng->position = {460, 530};
    eng->size = {200, 80};

    auto* links_panel = add<NinePatch>("Links", r.texture("assets/ui/panel.png"), Vec2{540, 580}, 24);
    links_panel->position = {700, 110};
    auto* heading = links_panel->add<Label>("Heading", g.tr("ABOUT_LINKS"), 26);
    heading->bold = true;
    heading->position = {30, 22};
    // The seven links step down by 60 from 70 to 430 and leave y at 490. The plans button then
    // sits at 504 and ends at 560, inside the panel's height of 580. An eighth link would push it
    // past the edge.
    float y = 70;
    for (const Link& l : links()) {
        std::string option = l.option;
        auto* b = apply_button_looks(r, links_panel->add<Button>("Link_" + option, g.tr(l.key), Vec2{480, 52}));
        b->font_size = 20;
        b->position = {30, y};
        // option is captured by copy, since the loop's local string is gone by the time the button
        // is pressed.
        b->pressed.connect(*this, [this, option] { open_link(option); });
        m_buttons.emplace_back(option, b);
        y += 60;
    }
    auto* plans = apply_button_looks(
        r, links_panel->add<Button>("FuturePlans", g.tr("ABOUT_FUTURE_PLANS"), Vec2{480, 56}), {.big = true});
    plans->font_size = 20;
    plans->position = {30, y + 14};
    plans->bold = true;
    plans->pressed.connect(*this, [this] { show_future_plans(); });
    m_buttons.emplace_back("future_plans", plans);

    auto* title = add<element_ScreenTitle>(g, "ABOUT_TITLE");
    title->connect_default_back();
    // front() needs at least one entry; the plans button added above guarantees it, and the first
    // link normally takes the focus.
    if (!g.is_android()) m_buttons.front().second->grab_focus();
}

// Searches the table for the option and opens the first match. An unknown option does nothing, not
// even the sound.
void About::open_link(const std::string& option)
{
    Game& g = game();
    for (const Link& l : links())
        if (l.option == option) {
            g.audio->play_sfx("btn_accept");
            g.os.open_url(l.url);
            return;
        }
}

void About::show_future_plans() { game().error_msg->show_msg("FUTUREPLANSINFO"); }

// Returns null for an unknown option, and for every option until ready() has filled m_buttons.
// "future_plans" is found here too, though it is not in links().
Button* About::button(const std::string& option) const
{
    for (const auto& [o, b] : m_buttons)
        if (o == option) return b;
    return nullptr;
}
