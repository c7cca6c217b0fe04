/*
 * Builds the hub screen and routes each of its mode buttons. ready() lays out the nodes first,
 * because pick_member() and show_record() then fill them through the pointers that build_layout()
 * stored. The greeting is typed by a loop between type_next() and m_timer, where each tick adds
 * one character until the phrase ends. Mode buttons on the screen and in the live-mode panel alike
 * end in choose(), which looks the option up in kModes and changes the screen. Once m_leaving is
 * set, choose() and go_back() ignore further presses, so only one way out is taken.
 */
#include "screens/MainScr.hpp"

#include "BuildConfig.hpp"
#include "Game.hpp"
#include "engine/App.hpp"
#include "engine/Drawables.hpp"
#include "engine/Timer.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Utf8.hpp"
#include "screens/SceneChanger.hpp"
#include "screens/ScreenDecor.hpp"
#include "screens/UniversalErrorMsg.hpp"
#include "screens/element_ScreenTitle.hpp"
#include "screens/element_btn_icon.hpp"
#include "scripts/Audio.hpp"
#include "scripts/ButtonLooks.hpp"
#include "scripts/Cards.hpp"
#include "scripts/PlayerRecord.hpp"

using namespace engine;

namespace {

// What each mode button writes to current_mode and where it leads, once that screen exists.
struct Mode {
    // Compared with the option passed to choose(), so it must match the name the button was added
    // under.
    const char* option;
    const char* mode;
    const char* screen;
};
// Two rows may share a screen or a mode: "live" and "custom_songs" both open SelectSongScr and
// differ by current_mode, while "story" and "event" share a mode and differ by screen.
// "show_live_modes" and "more_games" have no row, since choose() handles them before it searches
// here.
constexpr Mode kModes[] = {
    {"live", "live", "SelectSongScr"}, {"custom_songs", "custom_songs", "SelectSongScr"},
    {"band", "edit_band", "EditBand"}, {"album", "album_cards", "AlbumCards"},
    {"story", "story", "SelectStory"}, {"event", "story", "SelectStory_Chapter"},
    {"gacha", "gacha", "Gacha"},       {"options", "options", "Options"},
    {"store", "store", "Store"},       {"help", "help", "Help"},
    {"about", "about", "About"},
};

}  // namespace

MainScr::MainScr(Game& game) : Screen(game, "MainScr") {}

// The list is built on the first call and kept, so the returned reference stays valid. Its order
// is the one in which build_layout() fills m_buttons, with the two buttons of the live-mode panel
// last; a button added or moved there needs the same change here.
const std::vector<std::string>& MainScr::options()
{
    static const std::vector<std::string> list = {"show_live_modes", "band",  "album",       "story", "event",
                                                  "gacha",           "store", "options",     "help",  "about",
                                                  "more_games",      "live",  "custom_songs"};
    return list;
}

// Creates every node of the screen and connects the signals, but leaves the texts that depend on
// the player empty. Focus links are made through button(), which finds only what is already in
// m_buttons, so each link has to come after both of its buttons.
void MainScr::build_layout()
{
    Game& g = game();
    Renderer& r = g.app.renderer();
    add_backdrop(*this, r, Color{10, 6, 26, 150});
    add<ColorRect>("RightShade", Vec2{640, 720}, Color{10, 6, 26, 90})->position = {630, 0};

    // The greeting member, standing on the left, with the dialog box at her feet.
    auto* stand = add<Button>("Character", "", Vec2{380, 600});
    stand->position = {70, 90};
    // Fully transparent in each state, so that only the picture added next is seen.
    stand->color_normal = stand->color_pressed = stand->color_disabled = Color{0, 0, 0, 0};
    stand->pressed.connect(*this, [] {});  // the member is there to be looked at
    m_character = add<Sprite>("CharacterPicture");
    m_character->centered = false;
    m_character->position = {80, 84};
    m_character->size = {383, 720};
    auto* dialog = add<NinePatch>("Dialog", r.texture("assets/ui/panel.png"), Vec2{580, 170}, 24);
    dialog->position = {30, 530};
    m_member_name = dialog->add<Label>("Member", "", 22);
    m_member_name->bold = true;
    m_member_name->position = {28, 16};
    m_member_name->color = {255, 150, 200, 255};
    m_dialog = dialog->add<Label>("Text", "", 23);
    m_dialog->position = {28, 52};
    // The panel is 580 wide and the text starts at 28, so 580 - 2 * 28 = 524 leaves the same
    // margin on both sides.
    m_dialog->width = 524;

    // The player's name and holdings.
    auto* card = add<NinePatch>("PlayerPanel", r.texture("assets/ui/panel.png"), Vec2{600, 116}, 24);
    card->position = {645, 96};
    m_name = card->add<Label>("Name", "", 30);
    m_name->bold = true;
    m_name->position = {26, 14};
    // 600 - 2 * 26 = 548, and with max_lines a long name stays on one line above the holdings.
    m_name->width = 548;
    m_name->max_lines = 1;
    auto* coin = card->add<Sprite>("CoinIcon", r.texture("assets/star_coin_icon.png"));
    coin->centered = false;
    coin->size = {40, 40};
    coin->position = {24, 62};
    m_coins = card->add<Label>("Coins", "", 26);
    m_coins->bold = true;
    m_coins->position = {72, 66};
    auto* sticker = card->add<Sprite>("StickerIcon", r.texture("assets/gacha_sticker.png"));
    sticker->centered = false;
    sticker->size = {40, 40};
    sticker->position = {190, 62};
    m_stickers = card->add<Label>("Stickers", "", 26);
    m_stickers->bold = true;
    m_stickers->position = {238, 66};
    m_event_caption = card->add<Label>("EventCaption", g.tr("EVENT_POINTS"), 16);
    m_event_caption->position = {360, 58};
    // 360 + 214 = 574, which ends the right-aligned caption and points 26 short of the panel's
    // 600, the same margin as the name has on the left.
    m_event_caption->width = 214;
    m_event_caption->align = Align::Right;
    m_event_caption->color = {220, 200, 240, 255};
    m_event_points = card->add<Label>("EventPoints", "", 26);
    m_event_points->bold = true;
    m_event_points->position = {360, 76};
    m_event_points->width = 214;
    m_event_points->align = Align::Right;
    m_event_points->color = {255, 214, 92, 255};

    // The mode buttons.
    auto add_mode = [&](const std::string& option, const std::string& key, Vec2 pos, Vec2 size, const std::string& icon,
                        bool big) {
        // The option goes into the node's name, into the handler and into m_buttons, where
        // button() finds it. The handler captures it by value, as it runs long after this call has
        // returned.
        auto* b = add<Button>("Mode_" + option, g.tr(key), size);
        apply_button_looks(r, b, {.big = big});
        b->position = pos;
        b->font_size = big ? 36 : 23;
        b->bold = big;
        if (!icon.empty()) {
            b->icon = r.texture(icon);
            b->icon_size = big ? Vec2{60, 60} : Vec2{40, 40};
        }
        b->pressed.connect(*this, [this, option] { choose(option); });
        m_buttons.emplace_back(option, b);
        return b;
    };
    // The album button shows the card in the band's first slot, or the empty thumbnail when no
    // card is there.
    std::string thumb = "character_cards/empty_thumb.png";
    if (const auto leader = player_record::selected_band_cards(g.vars.player)[0])
        thumb = "character_cards/" + *leader + "/thumb.png";
    add_mode("show_live_modes", "MODE_LIVE", {645, 226}, {600, 96}, "assets/lightstick_pink.png", true);
    // Two columns of 295 with a gap of 10: 645 + 295 + 10 = 950, and 950 + 295 = 1245 is also the
    // right edge of the wide live button (645 + 600).
    const float cx[2] = {645, 950};
    struct Cell {
        const char* option;
        const char* key;
        // Null stands for the thumbnail chosen above, which is known only at run time.
        const char* icon;
    };
    const Cell grid[] = {
        {"band", "MODE_BAND", nullptr},
        {"album", "MODE_ALBUM", "character_cards/empty_thumb.png"},
        {"story", "MODE_STORY", "assets/star2.png"},
        {"event", "MODE_EVENT", "assets/shiny_icon.png"},
        {"gacha", "MODE_GACHA", "assets/gacha_ticket_4.png"},
        {"store", "MODE_STORE", "assets/star_coin_icon.png"},
        {"options", "MODE_OPTIONS", "assets/cool_icon.png"},
        {"help", "MODE_HELP", "assets/happy_icon.png"},
    };
    for (int i = 0; i < 8; ++i) {
        const Cell& c = grid[i];
        // The remainder gives the column and the whole quotient the row: i = 5 ("store") lands in
        // column 1, row 2, at x = 950 and y = 336 + 2 * 72 = 480. Rows are 72 apart for buttons 62
        // high, and the last one ends at 552 + 62 = 614, above the pair at 630.
        add_mode(c.option, c.key, {cx[i % 2], 336.f + float(i / 2) * 72.f}, {295, 62}, c.icon ? c.icon : thumb, false);
    }
    add_mode("about", "MODE_ABOUT", {645, 630}, {295, 56}, "", false)->font_size = 21;
    add_mode("more_games", "MODE_MORE_GAMES", {950, 630}, {295, 56}, "", false)->font_size = 21;
    // The nearest button on the slant can be nearer than the one beside: rows pair up explicitly.
    const char* rows[][2] = {
        {"band", "album"}, {"story", "event"}, {"gacha", "store"}, {"options", "help"}, {"about", "more_games"}};
    // button() returns null for an unknown option and the result is used unchecked, so every name
    // in rows must have been added above.
    for (const auto& row : rows) {
        button(row[0])->set_focus_neighbor(FocusDirection::Right, button(row[1]));
        button(row[1])->set_focus_neighbor(FocusDirection::Left, button(row[0]));
    }
    // The wide live button sits over both columns: down leads to the first one.
    button("show_live_modes")->set_focus_neighbor(FocusDirection::Down, button("band"));
    // Both buttons of the first row lead up to the wide one, though down from it reaches only the
    // left column.
    button("band")->set_focus_neighbor(FocusDirection::Up, button("show_live_modes"));
    button("album")->set_focus_neighbor(FocusDirection::Up, button("show_live_modes"));

    m_title = add<element_ScreenTitle>(g, "MAIN_TITLE");
    m_title->back.connect(*this, [this] { go_back(); });

    // The live-mode panel.
    auto [live_modes, lp] = add_modal_panel(*this, r, "LiveModes", {760, 350}, {260, 185});
    m_live_modes = live_modes;
    auto* lt = lp->add<Label>("Title", g.tr("LIVEMODES_TITLE"), 32);
    lt->bold = true;
    lt->position = {0, 30};
    lt->width = 760;
    lt->align = Align::Center;
    const char* live_keys[2][4] = {{"live", "LIVEMODE_LIVE", "LIVEMODE_LIVE_DESC", "assets/lightstick_yellow.png"},
                                   {"custom_songs", "LIVEMODE_CUSTOM", "LIVEMODE_CUSTOM_DESC", "assets/star.png"}};
    for (int i = 0; i < 2; ++i) {
        // A copy for the handler to capture, since the array is local to this function.
        std::string option = live_keys[i][0];
        auto* b = lp->add<Button>("Mode_" + option, g.tr(live_keys[i][1]), Vec2{320, 80});
        apply_button_looks(r, b, {.big = true});
        // The buttons start at 40 and 400; the second ends at 400 + 320 = 720, which leaves 40 on
        // the right of the 760 wide panel as on the left.
        b->position = {40.f + float(i) * 360.f, 100};
        b->font_size = 23;
        b->bold = true;
        b->icon = r.texture(live_keys[i][3]);
        b->icon_size = {40, 40};
        b->pressed.connect(*this, [this, option] { choose(option); });
        m_buttons.emplace_back(option, b);
        auto* d = lp->add<Label>("Desc_" + option, g.tr(live_keys[i][2]), 19);
        d->position = {40.f + float(i) * 360.f, 196};
        d->width = 320;
        d->align = Align::Center;
        d->color = {220, 210, 240, 255};
    }
    auto* close = lp->add<Button>("Close", g.tr("CLOSE"), Vec2{240, 60});
    apply_button_looks(r, close);
    // Centred: 260 + 240 / 2 = 380, half of the panel's 760.
    close->position = {260, 262};
    close->pressed.connect(*this, [this] { close_live_modes(); });
    close->add<element_btn_icon>(g, "A", "IconBack")->position = {268, 30};
    // The close button sits nearer, on the slant, than the other mode: sideways goes to the mode.
    Button* live = button("live");
    Button* custom = button("custom_songs");
    live->set_focus_neighbor(FocusDirection::Right, custom);
    custom->set_focus_neighbor(FocusDirection::Left, live);
    live->set_focus_neighbor(FocusDirection::Down, close);
    custom->set_focus_neighbor(FocusDirection::Down, close);
    close->set_focus_neighbor(FocusDirection::Up, live);
    // Stays hidden until choose("show_live_modes").
    m_live_modes->visible = false;

    // type_next() starts the timer again after each character that has another one behind it, so
    // the pace of the typing is kTypingInterval.
    m_timer = add<Timer>("TypingTimer", kTypingInterval, true);
    m_timer->timeout.connect(*this, [this] { type_next(); });
}

// Chooses who greets and sets her picture and name. With an empty band it returns early: m_member
// stays unset, picture and name stay blank, and start_typing() falls back on the phrase m_phrase
// was initialised with.
void MainScr::pick_member()
{
    Game& g = game();
    const std::vector<std::string> slots = player_record::selected_band_members(g.vars.player);
    if (slots.empty()) return;
    // Drawn anew on every visit, so each visit may greet with someone else.
    m_member = slots[g.random.index("main_member", slots.size())];
    m_character->texture = g.app.renderer().texture("character_cards/" + *m_member + "/character.png");
    Json data = Cards(g.translation).get_card_data(m_member);
    // A card without a name of type string leaves the label empty.
    if (data["name_member"].is_string()) m_member_name->text = data["name_member"].get<std::string>();
}

// Shows the holdings and, on the way, changes the player's record: the event points are cut to the
// maximum and stored back, so 25000 becomes 20000 in the record as well as on the label.
void MainScr::show_record()
{
    Game& g = game();
    Json& p = g.vars.player;
    // The points are kept for the current event and capped.
    const long long points = std::min<long long>(player_record::event_points(p), kMaxEventPoints);
    player_record::set_event_points(p, g.vars.current_event, points);
    m_name->text = player_record::player_name(p);
    m_coins->text = std::to_string(player_record::holding(p, player_record::Holding::StarCoins));
    m_stickers->text = std::to_string(player_record::holding(p, player_record::Holding::GachaStickers));
    m_event_caption->visible = g.vars.current_event > 0;
    // Without a running event the caption is hidden and its value's place holds the "NO_EVENT"
    // text instead.
    m_event_points->text = g.vars.current_event > 0 ? std::to_string(points) : g.tr("NO_EVENT");
}

// The member has to be picked before the typing starts, because the phrase is drawn for that
// member.
void MainScr::ready()
{
    Game& g = game();
    build_layout();
    pick_member();
    show_record();
    // On Android no button is given the focus, here or when the live-mode panel opens and closes.
    if (!g.is_android()) button("show_live_modes")->grab_focus();
    g.audio->play_random_bgm();
    start_typing();
}

// Resets the dialog and types the first character at once; the timer does the rest. A call during
// typing is ignored, so a running phrase is neither restarted nor mixed with another.
void MainScr::start_typing()
{
    if (m_typing) return;
    Game& g = game();
    m_dialog->text.clear();
    if (m_member) m_phrase = Cards(g.translation).get_random_phrase_char(*m_member, "welcome", g.random);
    m_typed = 0;
    // Leaves m_typing false and the dialog blank, as there is no character to type.
    if (m_phrase.empty()) return;
    m_typing = true;
    type_next();
}

// One character now; the next waits for the timer's tick.
void MainScr::type_next()
{
    // Stops a late tick from adding text after choose() has ended the typing.
    if (!m_typing) return;
    // The step is a whole character, not a byte, so the label never holds half of one: an "é" of
    // two bytes at offset 3 gives next = 5 and both bytes are appended together.
    const std::size_t next = utf8_next(m_phrase, m_typed);
    m_dialog->text.append(m_phrase, m_typed, next - m_typed);
    m_typed = next;
    if (m_typed < m_phrase.size()) m_timer->start();
    else m_typing = false;
}

// The single handler behind the mode buttons. Opening the panel or the web page returns without
// setting m_leaving, so the screen stays usable; only a row of kModes whose screen exists leads
// away. An option found nowhere does no more than play the sound.
void MainScr::choose(const std::string& option)
{
    if (m_leaving) return;
    Game& g = game();
    g.audio->play_sfx("btn_accept");
    if (option == "show_live_modes") {
        m_live_modes->visible = true;
        // The focus moves into the panel, otherwise the keys would go on working the buttons
        // behind it.
        if (!g.is_android()) button("live")->grab_focus();
        return;
    }
    if (option == "more_games") {
        g.os.open_url(build_config::kUrlOtherGames);
        return;
    }
    for (const Mode& m : kModes) {
        if (option != m.option) continue;
        if (!g.screens.has(m.screen)) {
            // Its screen comes with a later version of the game: nothing changes but the notice.
            g.error_msg->show_msg("COMINGSOON");
            return;
        }
        // The mode is set with the change of screen, since the next screen reads its list by it.
        g.vars.current_mode = m.mode;
        // This row opens the chapter screen directly, without passing through SelectStory, so the
        // story is set here.
        if (option == "event") g.vars.selected_story = 1;
        // Set before the change of screen, so that a second press or a back during the transition
        // does nothing. Stopping the timer and clearing m_typing ends the greeting where it
        // stands.
        m_leaving = true;
        m_timer->stop();
        m_typing = false;
        g.scene_changer->change_scene(m.screen);
        return;
    }
}

// Checks for the open panel before the sound, so a repeated press is silent. The focus goes back
// to the button that opened the panel, since the one that held it is now hidden.
void MainScr::close_live_modes()
{
    Game& g = game();
    if (!m_live_modes->visible) return;
    g.audio->play_sfx("btn_back");
    m_live_modes->visible = false;
    if (!g.is_android()) button("show_live_modes")->grab_focus();
}

// Reached through the title's back signal. The same signal serves the panel and the screen, so the
// panel has to be tested first; quitting comes only when it is closed.
void MainScr::go_back()
{
    if (m_leaving) return;
    // Back inside the live-mode panel closes the panel; on the screen itself it ends the game.
    if (m_live_modes->visible) {
        m_live_modes->visible = false;
        if (!game().is_android()) button("show_live_modes")->grab_focus();
        return;
    }
    m_leaving = true;
    game().app.quit(0);
}

// A linear search over the buttons added so far; null when the option is unknown.
Button* MainScr::button(const std::string& option) const
{
    for (const auto& [o, b] : m_buttons)
        if (o == option) return b;
    return nullptr;
}

// These accessors return the labels' own strings, so they need build_layout() to have run, and the
// dialog's text grows while the phrase is being typed.
const std::string& MainScr::dialog_text() const { return m_dialog->text; }
const std::string& MainScr::name_text() const { return m_name->text; }
const std::string& MainScr::coins_text() const { return m_coins->text; }
const std::string& MainScr::stickers_text() const { return m_stickers->text; }
const std::string& MainScr::event_points_text() const { return m_event_points->text; }
bool MainScr::live_modes_shown() const { return m_live_modes->visible; }
