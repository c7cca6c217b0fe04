/*
 * Lists tutorials in one panel and web pages in another, built from two small tables by the same
 * code. Each button passes its option string to choose, which shows a tutorial if one is
 * registered under that string and otherwise opens a web address. The option string is the link
 * between the tables, m_buttons, m_tutorials and choose, so a renamed option has to change in all
 * of them. When a tutorial closes, focus returns to the button of the same option.
 */
#include "screens/Help.hpp"

#include "BuildConfig.hpp"
#include "Game.hpp"
#include "engine/App.hpp"
#include "engine/Drawables.hpp"
#include "engine/ui/Button.hpp"
#include "screens/ScreenDecor.hpp"
#include "screens/element_HelpScreen.hpp"
#include "screens/element_ScreenTitle.hpp"
#include "screens/help_tuto/Tutorial.hpp"
#include "scripts/Audio.hpp"
#include "scripts/ButtonLooks.hpp"

using namespace engine;

Help::Help(Game& game) : Screen(game, "Help") {}

// Both pages are sections of the custom-songs help page.
std::string Help::download_songs_url() { return std::string(build_config::kUrlCustomSongsHelp) + "#get-songs"; }
std::string Help::make_songs_url() { return std::string(build_config::kUrlCustomSongsHelp) + "#make-songs"; }

void Help::ready()
{
    Game& g = game();
    Renderer& r = g.app.renderer();
    add_backdrop(*this, r, Color{10, 6, 26, 190});

    // option is the identifier handed to choose, key and desc are translation keys for the button
    // and the text under it, and icon is a texture path.
    struct Entry {
        const char* option;
        const char* key;
        const char* desc;
        const char* icon;
    };
    const Entry tutorials[] = {
        {"how_play", "TUTO_HOWPLAY_TITLE", "HELPSCR_HOWPLAY_DESC", "assets/note.png"},
        {"select_song_screen", "TUTO_SELECTSONG_TITLE", "HELPSCR_SELECTSONG_DESC", "assets/star.png"},
        {"select_song_after", "TUTO_BEFORESELECTSONG_TITLE", "HELPSCR_BEFORESELECTSONG_DESC", "assets/happy_icon.png"},
    };
    const Entry pages[] = {
        {"download_custom_songs", "HELPSCR_GET_SONGS", "HELPSCR_GET_SONGS_DESC", "assets/star2.png"},
        {"make_custom_songs", "HELPSCR_MAKE_SONGS", "HELPSCR_MAKE_SONGS_DESC", "assets/pad.png"},
    };
    // The array arrives as a bare pointer, so n must equal its length; a larger number would read
    // past the end.
    auto column = [&](float x, const char* heading_key, const Entry* entries, int n) {
        auto* panel =
            add<NinePatch>(std::string("Panel_") + heading_key, r.texture("assets/ui/panel.png"), Vec2{560, 560}, 24);
        panel->position = {x, 120};
        auto* heading = panel->add<Label>("Heading", g.tr(heading_key), 28);
        heading->bold = true;
        heading->position = {32, 24};
        for (int i = 0; i < n; ++i) {
            const Entry& e = entries[i];
            // An owned string for the handler, which captures it by value and so does not depend
            // on the local tables.
            std::string option = e.option;
            auto* b = apply_button_looks(r, panel->add<Button>("Option_" + option, g.tr(e.key), Vec2{496, 80}),
                                         {.big = true});
            b->font_size = 24;
            b->bold = true;
            // Rows are 154 apart: buttons at 80, 234 and 388, each description 86 below the top of
            // its button. A fourth row would start at 542 and run out of the 560 high panel.
            b->position = {32, 80.f + float(i) * 154.f};
            b->icon = r.texture(e.icon);
            b->icon_size = {48, 48};
            b->pressed.connect(*this, [this, option] { choose(option); });
            m_buttons.emplace_back(option, b);
            auto* d = panel->add<Label>("Desc_" + option, g.tr(e.desc), 18);
            d->position = {40, 166.f + float(i) * 154.f};
            d->width = 480;
            d->color = {220, 210, 240, 255};
        }
    };
    // The tutorials come first so that m_buttons starts with "how_play", which takes the initial
    // focus.
    column(50, "HELPSCR_TUTORIALS", tutorials, 3);
    column(670, "HELPSCR_WEB", pages, 2);
    auto* folder = add<Label>("SongsFolder",
                              g.translation.tr_format("HELPSCR_SONGS_FOLDER", {g.vars.user_path_root + "/songs"}), 18);
    // Placed in screen coordinates over the right panel, in the space its missing third row leaves
    // free.
    folder->position = {702, 520};
    folder->width = 496;
    folder->color = {255, 190, 225, 255};

    auto* title = add<element_ScreenTitle>(g, "HELPSCR_TITLE");
    title->connect_default_back();

    // The tutorials lie over everything else.
    m_tutorials = {{"how_play", add<HowPlay>(g)},
                   {"select_song_screen", add<SelectSong>(g)},
                   {"select_song_after", add<BeforeSelectSong>(g)}};
    for (auto& [option, t] : m_tutorials) {
        // The handler keeps this copy, not a reference to the loop's entry.
        std::string o = option;
        t->help()->closed.connect(*this, [this, o] {
            if (!game().is_android())
                if (Button* b = button(o)) b->grab_focus();
        });
    }
    // front() needs a filled list, so this has to stay after the columns are built.
    if (!g.is_android()) m_buttons.front().second->grab_focus();
}

// A string that matches neither a tutorial nor a page plays the sound and does nothing else.
void Help::choose(const std::string& option)
{
    Game& g = game();
    g.audio->play_sfx("btn_change");
    if (Tutorial* t = tutorial(option)) {
        t->show();
        return;
    }
    if (option == "download_custom_songs") g.os.open_url(download_songs_url());
    else if (option == "make_custom_songs") g.os.open_url(make_songs_url());
}

// Returns null for the web page options, which is how choose tells them from tutorials. Before
// ready the list is empty and every option gives null.
Tutorial* Help::tutorial(const std::string& option) const
{
    for (const auto& [o, t] : m_tutorials)
        if (o == option) return t;
    return nullptr;
}

// Null for an unknown option, so callers have to check, as the handler for a closed tutorial does.
Button* Help::button(const std::string& option) const
{
    for (const auto& [o, b] : m_buttons)
        if (o == option) return b;
    return nullptr;
}
