/*
 * Shows the songs of the current mode as a wheel of seven names with the details of the middle
 * one, and hands the chosen song to the live. A scan fills the table in g.vars, rebuild_catalog()
 * turns it into a sorted and filtered catalog, and show_place() loads one song of it and has
 * fill_slots() write the texts. Two numbers describe the selection: m_pos is the song's position
 * in the scan's order, which is what the record keeps, and m_place is its position among the songs
 * now shown. Sorting or searching changes m_place while m_pos holds on to the song.
 */
#include "screens/SelectSongScr.hpp"

#include "Game.hpp"
#include "engine/App.hpp"
#include "engine/Console.hpp"
#include "engine/Drawables.hpp"
#include "engine/InputHook.hpp"
#include "engine/SwipeDetector.hpp"
#include "engine/audio/AudioStream.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/LineEdit.hpp"
#include "engine/ui/ScrollList.hpp"
#include "screens/SceneChanger.hpp"
#include "screens/ScreenDecor.hpp"
#include "screens/UniversalErrorMsg.hpp"
#include "screens/element_HelpScreen.hpp"
#include "screens/element_ScreenTitle.hpp"
#include "screens/element_btn_icon.hpp"
#include "screens/help_tuto/Tutorial.hpp"
#include "scripts/Audio.hpp"
#include "scripts/ButtonLooks.hpp"
#include "scripts/Functions.hpp"
#include "scripts/PlayerRecord.hpp"
#include "scripts/SaveData.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>

using namespace engine;

namespace {

// Used to name the button nodes, such as DiffEasy. The order is that of the difficulty index
// everywhere on this screen: 0 easy, 1 medium, 2 hard, 3 pro.
const char* kDiffNames[4] = {"Easy", "Medium", "Hard", "Pro"};
// How often the folder of the song on show is looked for, so a folder removed meanwhile is noticed.
constexpr double kFolderCheckEvery = 1.0;
// How long typing must pause before the song found has its cover and preview read.
constexpr double kMediaAfterTyping = 0.3;
// The order in which the sort button goes round. It must contain every sort the catalog can
// return, because next_sort() looks for the current one without testing for the end of the array.
constexpr SongSort kSortCycle[] = {SongSort::Listing, SongSort::Name, SongSort::Artist, SongSort::Album,
                                   SongSort::Level};

// Gives the translation key of the sort button's caption. A value without a case of its own gets
// the caption of the scan's order.
std::string sort_key(SongSort sort)
{
    switch (sort) {
    case SongSort::Name: return "SONGSORT_NAME";
    case SongSort::Artist: return "SONGSORT_ARTIST";
    case SongSort::Album: return "SONGSORT_ALBUM";
    case SongSort::Level: return "SONGSORT_LEVEL";
    case SongSort::Listing: break;
    }
    return "SONGSORT_LISTING";
}

}  // namespace

SelectSongScr::SelectSongScr(Game& game) : Screen(game, "SelectSongScr") {}

// Needs m_mode, which picks the title, so ready() sets that first. The signal handlers use members
// created further down, such as m_tutorial; that works because they run only after the whole
// layout has been built.
void SelectSongScr::build_layout()
{
    Game& g = game();
    Renderer& r = g.app.renderer();
    add_backdrop(*this, r, Color{10, 6, 26, 190});

    // The list: seven name slots, the selected one in the middle.
    m_list = add<Node>("List");
    m_list->position = {50, 120};
    for (int i = 0; i < 7; ++i) {
        bool mid = i == 3;
        if (mid) {
            auto* hl = m_list->add<NinePatch>("Highlight", r.texture("assets/ui/panel.png"), Vec2{540, 118}, 20);
            hl->position = {-12, 3 * 72 - 14};
        }
        auto* l = m_list->add<Label>("Slot" + std::to_string(i + 1), "", mid ? 34 : 26);
        // Rows are 72 apart, and those below the middle move down by 40 more to make room for the
        // detail line. The highlight covers 202 to 320, and the next row starts at 4 * 72 + 40 =
        // 328.
        l->position = {mid ? 8.f : 24.f, float(i * 72 + (i > 3 ? 40 : 0))};
        l->bold = mid;
        // Opacity falls with the distance from the middle: 1, 0.78, 0.56 and 0.34 for the
        // outermost names.
        float fade = 1.f - 0.22f * float(std::abs(i - 3));
        l->color = mid ? Color{255, 255, 255, 255} : Color{210, 200, 235, 255};
        l->opacity = fade;
        // One line each, so a long name never runs into the rows beside it; the song in the middle
        // scrolls to show its whole name.
        l->width = mid ? 510 : 480;
        l->max_lines = 1;
        l->min_font_size = mid ? 28 : 20;
        l->marquee = mid;
        m_slots[std::size_t(i)] = l;
    }
    m_slot4_detail = m_list->add<Label>("Slot4Detail", "", 22);
    m_slot4_detail->position = {8, 3 * 72 + 48};
    m_slot4_detail->width = 510;
    m_slot4_detail->max_lines = 1;
    m_slot4_detail->color = {255, 190, 225, 255};
    m_swipe = m_list->add<SwipeDetector>("Swipe", Vec2{540, 560});
    m_swipe->position = {-12, -20};
    m_swipe->swiped.connect(*this, [this](const std::string& dir) {
        // Swiping up goes to the next song, as if the list were pulled along with the finger.
        // Nothing moves under the tutorial pages or on an empty list.
        if (m_tutorial->help()->is_shown() || m_empty) return;
        if (dir == "up") move(1);
        else if (dir == "down") move(-1);
    });
    for (const char* a : {"UP", "DOWN"}) {
        auto* icon = m_list->add<element_btn_icon>(g, a, std::string("Icon") + a);
        icon->position = {560, std::string(a) == "UP" ? 150.f : 370.f};
        m_updown_icons.push_back(icon);
    }

    // The details panel of the selected song.
    m_details = add<Node>("Details");
    m_details->position = {640, 100};
    auto* panel = m_details->add<NinePatch>("Panel", r.texture("assets/ui/panel.png"), Vec2{600, 590}, 24);
    (void)panel;
    m_cover = m_details->add<Sprite>("Cover");
    m_cover->position = {30, 30};
    m_cover->centered = false;
    m_cover->size = {250, 250};
    m_no_cover_word = add_no_cover_word(*m_details, g.tr("NO_COVER"), m_cover->position, m_cover->size);
    m_album = m_details->add<Label>("Album", "", 24);
    m_album->position = {300, 40};
    m_album->width = 280;
    m_album->max_lines = 2;
    m_beatmap = m_details->add<Label>("Beatmap", "", 20);
    m_beatmap->position = {300, 120};
    m_beatmap->width = 280;
    m_beatmap->max_lines = 2;
    m_beatmap->color = {200, 200, 230, 255};
    m_diff_group = std::make_shared<ButtonGroup>();
    for (int i = 0; i < 4; ++i) {
        auto* b = apply_button_looks(r,
                                     m_details->add<Button>(std::string("Diff") + kDiffNames[i],
                                                            g.tr(Functions::difficulty_key(i)), Vec2{128, 50}));
        b->position = {30.f + float(i) * 138.f, 300};
        b->toggle_mode = true;
        b->font_size = 20;
        b->set_button_group(m_diff_group);
        b->pressed.connect(*this, [this, i] { choose_difficulty(i); });
        m_diff_buttons[std::size_t(i)] = b;
    }
    m_details->add<element_btn_icon>(g, "LEFT", "IconLeft")->position = {12, 325};
    m_details->add<element_btn_icon>(g, "RIGHT", "IconRight")->position = {590, 325};
    m_level = m_details->add<Label>("Level", "", 30);
    m_level->bold = true;
    m_level->position = {30, 372};
    m_level->width = 160;
    m_level->max_lines = 1;
    auto* best = m_details->add<Label>("BestCaption", g.tr("BEST_SCORE"), 20);
    best->position = {200, 366};
    best->color = {200, 200, 230, 255};
    m_score = m_details->add<Label>("Score", "", 34);
    m_score->bold = true;
    m_score->position = {200, 392};
    m_fc = m_details->add<Label>("FC", "", 30);
    m_fc->bold = true;
    m_fc->color = {255, 214, 92, 255};
    m_fc->position = {400, 392};
    m_confirm = apply_button_looks(r, m_details->add<Button>("Confirm", g.tr("PLAY"), Vec2{300, 70}));
    m_confirm->position = {150, 480};
    m_confirm->font_size = 30;
    m_confirm->bold = true;
    m_confirm->pressed.connect(*this, [this] { confirm(); });
    m_confirm->add<element_btn_icon>(g, "B", "IconAccept")->position = {330, 35};

    // The lock notice over the details.
    m_lock = m_details->add<Node>("Lock");
    // As large as the details panel, so the notice covers the song's details and leaves the list
    // beside it in view.
    m_lock->add<ColorRect>("Shade", Vec2{600, 590}, Color{8, 4, 20, 215});
    m_lock_label = m_lock->add<Label>("Text", "", 28);
    m_lock_label->position = {40, 150};
    m_lock_label->width = 520;
    m_lock_label->align = Align::Center;
    m_story_button = apply_button_looks(r, m_lock->add<Button>("Story", g.tr("GOTOSTORY"), Vec2{300, 70}));
    m_story_button->position = {150, 330};
    m_story_button->pressed.connect(*this, [this] { go_story(); });
    m_lock->visible = false;

    // The panel that explains custom songs when there are none.
    m_empty_panel = add<Node>("EmptyPanel");
    m_empty_panel->position = {140, 130};
    m_empty_panel->add<NinePatch>("Panel", r.texture("assets/ui/panel.png"), Vec2{1000, 540}, 24);
    auto* et = m_empty_panel->add<Label>("Title", g.tr("CUSTOMSONGS_EMPTY_TITLE"), 32);
    et->bold = true;
    et->position = {40, 30};
    std::string where = g.translation.tr_format("CUSTOMSONGS_EMPTY_WHERE", {g.vars.user_path_root + "/songs"});
    auto* ew = m_empty_panel->add<Label>("Where", where, 22);
    ew->position = {40, 90};
    ew->width = 920;
    auto* ef = m_empty_panel->add<Label>("Files", g.tr("CUSTOMSONGS_EMPTY_FILES"), 22);
    ef->position = {40, 190};
    ef->width = 920;
    auto* ea = m_empty_panel->add<Label>("Again", g.tr("CUSTOMSONGS_EMPTY_AGAIN"), 22);
    ea->position = {40, 385};
    ea->width = 920;
    ea->color = {255, 190, 225, 255};
    m_empty_skipped = m_empty_panel->add<Label>("Skipped", "", 20);
    m_empty_skipped->position = {40, 452};
    m_empty_skipped->width = 560;
    m_empty_skipped->color = {255, 214, 92, 255};
    m_empty_skipped_button = apply_button_looks(r, m_empty_panel->add<Button>("SkippedButton", "", Vec2{340, 56}));
    m_empty_skipped_button->position = {620, 452};
    m_empty_skipped_button->font_size = 18;
    m_empty_skipped_button->pressed.connect(*this, [this] { show_skipped(true); });
    m_empty_panel->visible = false;

    build_tools();

    m_title = add<element_ScreenTitle>(g, m_mode == "custom_songs" ? "SELECTSONG_CUSTOM" : "SELECTSONG_LIVE");
    m_title->back.connect(*this, [this] { go_back(); });
    // The search's and the folder list's own keys are taken ahead of the title bar's back action.
    add<InputHook>([this](InputEvent& ev) { return input_hook(ev); });
    build_skipped_panel();
    m_tutorial = add<SelectSong>(g);
    // Added last, after the tutorial and every panel, so that it lies over all of them.
    m_loading = add<ColorRect>("Loading", Vec2{1280, 720}, Color{0, 0, 0, 255});
}

// Positions are relative to the row at 38, 648, so negative ones lie higher up beside or above the
// list. The count, for example, is at 648 - 558 = 90 on the screen, just above the list, which
// starts at 120.
void SelectSongScr::build_tools()
{
    Game& g = game();
    Renderer& r = g.app.renderer();
    // Under the list: the search field, the sort and the rescan.
    m_tools = add<Node>("Tools");
    m_tools->position = {38, 648};
    m_search = m_tools->add<LineEdit>("Search", Vec2{250, 50});
    m_search->placeholder = g.tr("SONGSEARCH_PLACEHOLDER");
    m_search->font_size = 20;
    m_search->max_length = 64;
    // set_search() writes to the field only when its text differs, so this signal and that method
    // do not call each other endlessly.
    m_search->text_changed.connect(*this, [this](const std::string& text) { set_search(text); });
    m_search->text_submitted.connect(*this, [this](const std::string&) { m_search->release_focus(); });
    m_sort_button = apply_button_looks(r, m_tools->add<Button>("Sort", g.tr("SONGSORT_LISTING"), Vec2{170, 50}));
    m_sort_button->position = {260, 0};
    m_sort_button->font_size = 18;
    m_sort_button->pressed.connect(*this, [this] { next_sort(); });
    m_rescan_button = apply_button_looks(r, m_tools->add<Button>("Rescan", g.tr("SONGS_RESCAN"), Vec2{150, 50}));
    m_rescan_button->position = {440, 0};
    m_rescan_button->font_size = 18;
    m_rescan_button->pressed.connect(*this, [this] { rescan(); });

    // Beside the list: the group of the song on show, with buttons to the previous and next group.
    m_count = m_tools->add<Label>("Count", "", 18);
    m_count->position = {14, -558};
    m_count->width = 480;
    m_count->max_lines = 1;
    m_count->color = {200, 200, 230, 255};
    m_group = m_tools->add<Label>("Group", "", 30);
    m_group->bold = true;
    m_group->position = {546, -296};
    m_group->width = 60;
    m_group->align = Align::Center;
    for (int dir : {-1, 1}) {
        auto* b = apply_button_looks(r,
                                     m_tools->add<Button>(dir < 0 ? "GroupBack" : "GroupNext",
                                                          dir < 0 ? "\xE2\x96\xB2" : "\xE2\x96\xBC", Vec2{50, 44}));
        // On the screen the upper button covers 305 to 349, the group's label starts at 352 and
        // the lower button starts at 405.
        b->position = {551, dir < 0 ? -343.f : -243.f};
        b->font_size = 18;
        b->pressed.connect(*this, [this, dir] { jump_group(dir); });
        m_group_buttons[dir < 0 ? 0 : 1] = b;
    }
}

// Makes a closed ring: with four buttons the right neighbour of the last is the first, index (3 +
// 1) % 4 = 0. show_empty() calls this after it has set the visibility of the skipped button, since
// a hidden button must not be a stop on the way round.
void SelectSongScr::link_tools()
{
    // Left and right go round the tools; up and down go back to the list (see input_hook).
    std::vector<Control*> ring = {m_sort_button, m_rescan_button, m_group_buttons[0], m_group_buttons[1]};
    if (m_skipped_button->visible) ring.push_back(m_skipped_button);
    for (std::size_t i = 0; i < ring.size(); ++i) {
        ring[i]->set_focus_neighbor(FocusDirection::Right, ring[(i + 1) % ring.size()]);
        ring[(i + 1) % ring.size()]->set_focus_neighbor(FocusDirection::Left, ring[i]);
    }
}

// The button is a child of the screen and not of m_tools, so code that hides the tools or asks
// whether a tool has the focus must deal with it separately. The panel's rows are made each time
// show_skipped() opens it.
void SelectSongScr::build_skipped_panel()
{
    Game& g = game();
    Renderer& r = g.app.renderer();
    m_skipped_button = apply_button_looks(r, add<Button>("SkippedButton", "", Vec2{330, 50}));
    m_skipped_button->position = {930, 22};
    m_skipped_button->font_size = 17;
    m_skipped_button->pressed.connect(*this, [this] { show_skipped(true); });
    m_skipped_button->visible = false;

    m_skipped_panel = add<Node>("SkippedPanel");
    m_skipped_panel->add<ColorRect>("Shade", Vec2{1280, 720}, Color{0, 0, 0, 170});
    auto* box = m_skipped_panel->add<Node>("Box");
    box->position = {110, 70};
    box->add<NinePatch>("Panel", r.texture("assets/ui/panel.png"), Vec2{1060, 590}, 24);
    auto* title = box->add<Label>("Title", g.tr("SONGS_SKIPPED_TITLE"), 30);
    title->bold = true;
    title->position = {40, 26};
    m_skipped_list = box->add<ScrollList>("List", Vec2{980, 400});
    m_skipped_list->position = {40, 80};
    auto* where = box->add<Label>("Where", "", 18);
    where->text =
        g.translation.tr_format("SONGS_SKIPPED_FILE", {SongDB(g.vars, nullptr, nullptr).skipped_report_path()});
    where->position = {40, 494};
    where->width = 700;
    where->color = {200, 200, 230, 255};
    auto* close = apply_button_looks(r, box->add<Button>("Close", g.tr("CLOSE"), Vec2{220, 60}));
    close->position = {800, 504};
    close->pressed.connect(*this, [this] { show_skipped(false); });
    m_skipped_close = close;
    m_skipped_panel->visible = false;
}

void SelectSongScr::ready()
{
    Game& g = game();
    m_mode = g.vars.current_mode;
    build_layout();
    m_loading->visible = true;
    if (!m_tutorial->flag_set()) m_tutorial->show();
    g.audio->stop_bgm();

    SongDB db(g.vars, &g.resources, &g.os, &g.app.renderer());
    db.set_translation(&g.translation);
    // Stays OK when no scan is run here. show_empty() can then tell a mode without a table from a
    // scan that failed.
    std::string result = "OK";
    // Only the song sets that have a scan table are read; any other mode shows an empty list.
    const auto scanned = g.vars.scanned_songs.find(m_mode);
    // A boolean entry means that the set has still to be read, while an object is the table left
    // by an earlier scan and is used again. This is why rescan() and drop_gone_song() write false
    // to ask for a new scan.
    if (scanned != g.vars.scanned_songs.end() && scanned->is_boolean()) {
        auto r = db.read_songs(m_mode);
        if (std::holds_alternative<std::string>(r)) result = std::get<std::string>(r);
        else result = std::to_string(std::get<int>(r));
    }
    take_scan(result);
    m_loading->visible = false;
}

// Turns the result of a scan into what the screen shows. An empty or missing table ends in
// show_empty(); otherwise the catalog is built, given the saved sort and opened at the saved
// position.
void SelectSongScr::take_scan(const std::string& result)
{
    Game& g = game();
    const OrderedJson* table = song_table();
    // Dropped first so that rebuild_catalog() starts from the text in the search field and does
    // not carry over the old query and sort. Clearing m_song makes show_place() load the song
    // again even if its id and position are the same.
    m_catalog.reset();
    m_song.reset();
    if (result == "EMPTY" || !table || table->empty()) {
        show_empty(true, result);
        return;
    }
    show_empty(false, result);
    rebuild_catalog();
    m_catalog->set_sort(SongCatalog::sort_from_name(player_record::list_sort(g.vars.player, m_mode)),
                        player_record::selected_diff(g.vars.player));
    m_sort_button->text = g.tr(sort_key(m_catalog->sort()));
    // The saved index is a position in the scan's order, so it means the same song whichever sort
    // has just been set.
    show_list_at(player_record::list_index(g.vars.player, m_mode));
}

// Switches between the list and its empty state, and refreshes the skipped folders for both. With
// empty set, the result picks the response: EMPTY shows the explaining panel, OK only prints a
// line to the console, and anything else is taken as an error and shown as a message.
void SelectSongScr::show_empty(bool empty, const std::string& result)
{
    Game& g = game();
    // While this is set, input() accepts only the key that opens the skipped folders, and swipes
    // and the folder check do nothing.
    m_empty = empty;
    const auto scans = g.vars.song_scans.find(m_mode);
    const std::vector<SkippedFolder> none;
    const std::vector<SkippedFolder>& skipped = scans != g.vars.song_scans.end() ? scans->second.skipped : none;
    m_skipped_lines.clear();
    for (const SkippedFolder& f : skipped)
        m_skipped_lines.push_back(f.dir + ": " + SongDB::describe(f, &g.translation));
    // With no skipped folder this still makes a text with the number 0, but both buttons are then
    // hidden.
    const std::string skipped_text = m_skipped_lines.size() == 1
        ? g.tr("SONGS_SKIPPED_BUTTON_ONE")
        : g.translation.tr_format("SONGS_SKIPPED_BUTTON", {std::to_string(m_skipped_lines.size())});
    m_skipped_button->text = skipped_text;
    m_empty_skipped_button->text = skipped_text;
    m_skipped_button->visible = !empty && !m_skipped_lines.empty();
    link_tools();
    m_empty_skipped_button->visible = !m_skipped_lines.empty();
    // The first reason is in the panel itself; the button lists them all.
    m_empty_skipped->text = m_skipped_lines.empty() ? "" : m_skipped_lines.front();

    m_list->visible = !empty;
    m_details->visible = !empty;
    m_tools->visible = !empty;
    m_swipe->enabled = !empty;
    for (auto* icon : m_updown_icons) icon->visible = !empty;
    m_empty_panel->visible = false;
    if (!empty) {
        m_title->set_title(m_mode == "custom_songs" ? "SELECTSONG_CUSTOM" : "SELECTSONG_LIVE");
        return;
    }
    g.audio->stop_preview_song();
    if (result == "EMPTY") {
        m_empty_panel->visible = true;
        if (m_empty_skipped_button->visible) m_empty_skipped_button->grab_focus();
    } else if (result == "OK") {
        print_line("no hay lista de canciones para el modo " + m_mode);
    } else {
        // The game folder cannot be used: say so rather than explain custom songs.
        print_line("no se pudo escanear canciones: " + result);
        g.error_msg->show_msg("NOPERMISSION_NOTICE_SIMPLE");
    }
    m_title->set_title("EMPTYLIST");
}

void SelectSongScr::rebuild_catalog()
{
    Game& g = game();
    // The songs listed are the scan table's, in its order. The scan's listings, when they list
    // the same songs, are shared rather than copied; they also hold the ids the list goes by.
    const OrderedJson* table = song_table();
    const std::size_t count = table ? table->size() : 0;
    std::shared_ptr<const std::vector<SongListing>> shared;
    const auto scans = g.vars.song_scans.find(m_mode);
    // Equal counts are tested first, then each id against the table's key at the same index. One
    // difference in content or order rejects the listing, because m_pos must mean the same song in
    // the table and in the catalog.
    if (table && scans != g.vars.song_scans.end() && scans->second.songs.size() == count) {
        const SongListings& songs = scans->second.songs;
        bool matches = true;
        std::size_t i = 0;
        for (auto it = table->begin(); matches && it != table->end(); ++it, ++i) matches = songs[i].id == it.key();
        if (matches) shared = songs.share();
    }
    if (!shared) {
        // A table made without a listing (carried over, or filled by hand): names only.
        std::vector<SongListing> listing;
        listing.reserve(count);
        // Without a table the loop does not run: the test of the pointer comes before the
        // comparison with end(). An entry that is not an object still gets a listing with its id,
        // so positions keep matching the table.
        for (auto it = table ? table->begin() : OrderedJson::const_iterator{}; table && it != table->end(); ++it) {
            SongListing l;
            l.id = it.key();
            if (it->is_object()) {
                l.dir = it->value("name_dir", std::string());
                l.name = it->value("name", std::string("Unknown"));
            }
            listing.push_back(std::move(l));
        }
        shared = std::make_shared<const std::vector<SongListing>>(std::move(listing));
    }
    // Read before the old catalog is replaced, so a song that drops out of the list leaves the
    // player's search and sort as they were.
    const std::string query = m_catalog ? m_catalog->query() : m_search->text();
    const SongSort sort = m_catalog ? m_catalog->sort() : SongSort::Listing;
    m_catalog = std::make_unique<SongCatalog>(std::move(shared));
    m_catalog->set_sort(sort, player_record::selected_diff(g.vars.player));
    m_catalog->set_query(query);
}

// Gives the name a number of steps from the selected song, going round at both ends. With 5 songs
// shown, place 0 and steps -3, the sum is (-3 % 5 + 5) % 5 = 2. With fewer than seven songs, names
// appear more than once on the wheel. m_place is set only when a song is shown, so n is not 0
// here.
std::string SelectSongScr::name_at(int steps) const
{
    if (!m_catalog || m_place < 0) return "";
    const auto& shown = m_catalog->shown();
    const int n = int(shown.size());
    const int p = ((m_place + steps) % n + n) % n;
    return m_catalog->songs()[shown[std::size_t(p)]].name;
}

// Null while the mode has no entry or its entry is still a boolean. The pointer leads into g.vars,
// so fetch it again after anything that scans or replaces the entry.
const OrderedJson* SelectSongScr::song_table() const
{
    const OrderedJson& scanned = game().vars.scanned_songs;
    auto it = scanned.find(m_mode);
    return it != scanned.end() && it->is_object() ? &*it : nullptr;
}

// Takes a position in the scan's order and turns it into a place among the songs shown. A position
// that no longer exists, for instance 12 in a list of 10, becomes 0 in the record too. A song the
// search hides gives a negative place, and the first one shown is used.
void SelectSongScr::show_list_at(int pos)
{
    Game& g = game();
    if (pos < 0 || pos >= int(m_catalog->songs().size())) {
        print_line("fuera de index al iniciar escaneo");
        pos = 0;
        player_record::set_list_index(g.vars.player, m_mode, 0);
    }
    int place = m_catalog->place_of(std::size_t(pos));
    if (place < 0) place = 0;
    show_place(place);
}

// Empties the screen when the search matches nothing. m_place becomes -1, which makes moving,
// group jumps and name_at() do nothing, but m_pos is kept: once the search is changed so that the
// old song matches, set_search() finds it again.
void SelectSongScr::show_no_match()
{
    Game& g = game();
    m_media_wait = -1;
    m_place = -1;
    m_song.reset();
    g.audio->stop_preview_song();
    for (auto* slot : m_slots) slot->text = "";
    m_slots[3]->text = g.translation.tr_format("SONGSEARCH_NONE", {m_search->text()});
    m_slot4_detail->text = "";
    m_details->visible = false;
    m_group->text = "";
    m_count->text = count_text();
}

// Selects the song at a place, loads it and fills the texts. place is clamped, so callers may pass
// one that has just dropped off the end. With defer_media only the listing's texts are used and
// the files are read later by load_pending_media().
void SelectSongScr::show_place(int place, bool defer_media)
{
    Game& g = game();
    // A song whose folder is gone leaves the list, and the next one is shown in its place.
    for (;;) {
        // Fetched again on every pass, because drop_gone_song() replaces the catalog and with it
        // the vector behind this reference. The same goes for id below, which is used only before
        // that call.
        const auto& shown = m_catalog->shown();
        if (shown.empty()) return show_no_match();
        place = std::clamp(place, 0, int(shown.size()) - 1);
        const int pos = int(shown[std::size_t(place)]);
        m_place = place;
        m_details->visible = true;
        const std::string& id = m_catalog->songs()[std::size_t(pos)].id;
        // The song is already on show, so its files are not read again and a pending wait is left
        // running. Code that needs a fresh load clears m_song first.
        if (m_song && m_song->id == id && m_pos == pos) break;
        m_pos = pos;
        player_record::set_list_index(g.vars.player, m_mode, pos);
        if (defer_media) {
            // While the player types, the texts follow at once and the media once typing pauses.
            m_song = listed_song(std::size_t(pos));
            m_media_wait = kMediaAfterTyping;
            break;
        }
        m_media_wait = -1;
        auto data = SongDB(g.vars, &g.resources, &g.os, &g.app.renderer()).get_song_data(id, m_mode, std::size_t(pos));
        if (std::holds_alternative<SongData>(data)) {
            m_song = std::get<SongData>(std::move(data));
            break;
        }
        print_line("no se pudo leer la cancion " + id + ": " + std::get<std::string>(data));
        m_song.reset();
        // Other sets keep a song that could not be read: its name stays in the list, the details
        // are empty and Confirm is disabled because there is no level.
        if (m_mode != "custom_songs") break;
        drop_gone_song(pos);
        // The last song has left and show_empty() has already set up the screen, so fill_slots()
        // must not run. Otherwise the loop tries the same place again: after losing place 4 of 5
        // songs, the clamp gives 3.
        if (m_empty) return;
    }
    fill_slots();
}

// Writes all that is shown about m_song, which may be unset or hold only the listing's texts. The
// difficulty comes first because choose_difficulty() may sort the list anew and move m_place, from
// which the names are taken.
void SelectSongScr::fill_slots()
{
    Game& g = game();
    const int diff = player_record::selected_diff(g.vars.player);
    m_diff_buttons[std::size_t(diff)]->set_button_pressed(true);
    choose_difficulty(diff);

    m_slots[2]->text = name_at(-1);
    m_slots[1]->text = name_at(-2);
    m_slots[0]->text = name_at(-3);
    m_slots[3]->text = name_at(0);
    // Shows the easy and hard levels as a range, such as 3~9, followed by the artist; the pro
    // level is not part of it.
    m_slot4_detail->text = m_song
        ? std::to_string(m_song->diff_easy) + "~" + std::to_string(m_song->diff_hard) + "   " + m_song->artist
        : "";

    m_lock->visible = false;
    // The lock id is split at its first underscore: a_b_c gives story a and chapter b_c. Without
    // an underscore the whole id is the story and the chapter is empty. The notice appears only
    // while the record does not have that chapter as read.
    if (m_song && m_song->lock_id != "no_id") {
        const std::string& lock = m_song->lock_id;
        auto us = lock.find('_');
        std::string story = lock.substr(0, us);
        std::string chapter = us == std::string::npos ? "" : lock.substr(us + 1);
        if (!player_record::chapter_read(g.vars.player, lock)) {
            m_lock_label->text = g.translation.tr_format("YOUHAVETOREAD", {chapter, story});
            m_lock->visible = true;
        }
    }
    m_album->visible = m_song && !m_song->album.empty();
    if (m_song) m_album->text = m_song->album;
    m_beatmap->visible = m_song && !m_song->beatmaker.empty();
    if (m_song) m_beatmap->text = g.translation.tr_format("SONG_BEATMAP", {m_song->beatmaker});
    m_cover->texture = m_song && m_song->cover ? m_song->cover : g.app.renderer().texture("assets/no_cover.jpg");
    m_no_cover_word->visible = !(m_song && m_song->cover);
    // The mode is part of the preview's key, so songs with the same id in two sets have different
    // keys.
    if (m_song && m_song->preview) g.audio->play_preview_song(m_song->preview, m_mode + "/" + m_song->id);

    m_slots[4]->text = name_at(1);
    m_slots[5]->text = name_at(2);
    m_slots[6]->text = name_at(3);
    m_group->text = m_catalog->group_label(m_place);
    m_count->text = count_text();
}

// Takes a custom song out of the table, the scan's listings and the catalog, and tells the player.
// It selects no other song: the caller must look at m_empty and, if songs are left, call
// show_place().
void SelectSongScr::drop_gone_song(int pos)
{
    Game& g = game();
    // A copy, since the catalog that owns the original is replaced before this method ends.
    const std::string id = m_catalog->songs()[std::size_t(pos)].id;
    std::string name = id;
    g.audio->stop_preview_song();
    // contains() is asked first because the [] operator would add an entry for a mode that has
    // none.
    if (OrderedJson* table = g.vars.scanned_songs.contains(m_mode) ? &g.vars.scanned_songs[m_mode] : nullptr;
        table && table->is_object()) {
        if (auto it = table->find(id); it != table->end() && it->is_object()) name = it->value("name", id);
        table->erase(id);
    }
    auto scans = g.vars.song_scans.find(m_mode);
    if (scans != g.vars.song_scans.end()) {
        // The listings are shared with the catalog, so the song leaves a new table, not the old one.
        std::vector<SongListing> kept;
        kept.reserve(scans->second.songs.size());
        std::copy_if(scans->second.songs.begin(), scans->second.songs.end(), std::back_inserter(kept),
                     [&](const SongListing& l) { return l.id != id; });
        scans->second.songs = SongListings(std::move(kept));
    }
    g.error_msg->show_msg(g.translation.tr_format("SONGS_FOLDER_GONE", {name}));
    m_song.reset();
    if (const OrderedJson* left = song_table(); !left || left->empty()) {
        // The next visit scans the set again, as after any scan that found nothing.
        g.vars.scanned_songs[m_mode] = false;
        show_empty(true, "EMPTY");
        return;
    }
    // The same place now holds the song after the one that left.
    rebuild_catalog();
    // No song has this position, so the next show_place() cannot mistake the song that moved up
    // for the one already on show.
    m_pos = -1;
}

// Stores the difficulty and refreshes what depends on it: level, best score, full combo and
// Confirm. The difficulty buttons, the left and right keys and fill_slots() all come through here,
// so the sound is also played whenever fill_slots() refreshes the song.
void SelectSongScr::choose_difficulty(int index)
{
    Game& g = game();
    g.audio->play_sfx("btn_change");
    player_record::set_selected_diff(g.vars.player, index);
    // The button's own signal leads here as well. Pressing it only when it is not yet pressed
    // keeps the two from calling each other in turn.
    if (!m_diff_buttons[std::size_t(index)]->button_pressed())
        m_diff_buttons[std::size_t(index)]->set_button_pressed(true);
    int level = 0;
    if (m_song)
        level = index == 0 ? m_song->diff_easy
            : index == 1   ? m_song->diff_medium
            : index == 2   ? m_song->diff_hard
                           : m_song->diff_pro;
    m_level->text = g.translation.tr_format("SONG_LEVEL", {Functions::zero_fill(level, 2)});
    long long best = 0;
    bool fc = false;
    if (m_song) {
        if (const Json* rec = player_record::song_progress(g.vars.player, m_mode, m_song->id)) {
            best = player_record::best_score(*rec, index);
            fc = player_record::full_combo(*rec, index);
        }
    }
    m_score->text = Functions::zero_fill(best, 8);
    m_fc->text = fc ? "FC" : "   ";
    // A level of 0 or less means that the song cannot be played at this difficulty; without a song
    // the level stays 0 too.
    m_confirm->disabled = level <= 0;
    // Sorted by level, the order follows the difficulty chosen.
    if (m_catalog && m_catalog->sort() == SongSort::Level && m_catalog->diff() != index && m_place >= 0) {
        m_catalog->set_sort(SongSort::Level, index);
        const int place = m_catalog->place_of(std::size_t(m_pos));
        if (place >= 0) {
            m_place = place;
            // The middle row is left out because the same song stays selected; only its neighbours
            // have changed.
            for (int i : {-3, -2, -1, 1, 2, 3}) m_slots[std::size_t(3 + i)]->text = name_at(i);
            m_group->text = m_catalog->group_label(m_place);
        }
    }
}

// Goes one song forward or back; only the sign of steps counts, so 3 moves as far as 1.
void SelectSongScr::move(int steps)
{
    Game& g = game();
    if (!m_catalog || m_place < 0) return;
    const int n = int(m_catalog->shown().size());
    const int p = Functions::get_new_position_on_array(std::size_t(n), m_place, steps > 0 ? "next" : "prev");
    g.audio->play_sfx("on_list_next_song");
    show_place(p);
}

void SelectSongScr::jump_group(int direction)
{
    if (!m_catalog || m_place < 0) return;
    game().audio->play_sfx("on_list_next_song");
    show_place(m_catalog->jump_group(m_place, direction));
}

// Filters the list by text, for each change of the search field and, with an empty text, when the
// back key ends the search.
void SelectSongScr::set_search(const std::string& text)
{
    if (!m_catalog) return;
    // Brings the field into line when the call did not come from it.
    if (m_search->text() != text) m_search->set_text(text);
    m_catalog->set_query(text);
    const int place = m_catalog->place_of(std::size_t(m_pos));
    // The song on show stays while it matches; otherwise the first match is shown.
    show_place(place >= 0 ? place : 0, true);
    // Each keystroke waits anew, so the media are read for the song typing stops at.
    if (m_media_wait >= 0) m_media_wait = kMediaAfterTyping;
}

// Makes a song from the scan's listing alone, without opening any file. The cover, audio, preview
// and lock id are not filled in, so the result is good for showing texts but not for playing.
SongData SelectSongScr::listed_song(std::size_t pos) const
{
    SongData song;
    const SongListing& l = m_catalog->songs()[pos];
    song.id = l.id;
    song.namedir = l.dir;
    song.name = l.name;
    song.artist = l.artist;
    song.album = l.album;
    song.diff_easy = l.levels[0];
    song.diff_medium = l.levels[1];
    song.diff_hard = l.levels[2];
    song.diff_pro = l.levels[3];
    return song;
}

// Replaces the listing's texts with the fully read song; a negative wait means that nothing is
// pending. m_song is cleared because show_place() would otherwise find the same id and position
// and skip the read. Reading can fail, so callers must check m_song again afterwards.
void SelectSongScr::load_pending_media()
{
    if (m_media_wait < 0) return;
    m_song.reset();
    show_place(m_place);
}

void SelectSongScr::next_sort()
{
    Game& g = game();
    if (!m_catalog) return;
    g.audio->play_sfx("btn_change");
    std::size_t i = 0;
    while (kSortCycle[i] != m_catalog->sort()) ++i;
    const SongSort next = kSortCycle[(i + 1) % std::size(kSortCycle)];
    // The song keeps its m_pos, so place_of() below finds where it stands in the new order and the
    // selection does not jump.
    m_catalog->set_sort(next, player_record::selected_diff(g.vars.player));
    // Stored per mode by name, which take_scan() reads back the next time this list opens.
    player_record::set_list_sort(g.vars.player, m_mode, SongCatalog::sort_name(next));
    m_sort_button->text = g.tr(sort_key(next));
    if (m_place >= 0) show_place(std::max(0, m_catalog->place_of(std::size_t(m_pos))));
    else if (!m_catalog->shown().empty()) show_place(0);
}

// Reads the song set from disk again and rebuilds the list, keeping the selected song by its id
// because its position may have changed.
void SelectSongScr::rescan()
{
    Game& g = game();
    if (m_leaving) return;
    g.audio->play_sfx("btn_accept");
    const std::string keep = m_song ? m_song->id : std::string();
    // The set's table is read again whatever this run saw of it.
    g.vars.scanned_songs[m_mode] = false;
    SongDB db(g.vars, &g.resources, &g.os, &g.app.renderer());
    db.set_translation(&g.translation);
    auto r = db.read_songs(m_mode);
    const std::string result =
        std::holds_alternative<std::string>(r) ? std::get<std::string>(r) : std::to_string(std::get<int>(r));
    // A song that is still listed stays selected, wherever it now stands.
    const OrderedJson* table = song_table();
    // If the kept song was 4th and a new one now stands before it, the index 3 in the record
    // becomes 4. If it is gone the old index stays, and show_list_at() corrects it should it be
    // out of range.
    if (table && !keep.empty()) {
        int i = 0;
        for (auto it = table->begin(); it != table->end(); ++it, ++i)
            if (it.key() == keep) player_record::set_list_index(g.vars.player, m_mode, i);
    }
    // Emptied before take_scan(), which builds the new catalog with whatever text the field holds.
    m_search->set_text("");
    take_scan(result);
}

void SelectSongScr::show_skipped(bool shown)
{
    Game& g = game();
    // Asking for the state it is already in does nothing, so no sound is played and no rows are
    // built twice.
    if (shown == m_skipped_panel->visible) return;
    g.audio->play_sfx(shown ? "btn_accept" : "btn_back");
    m_skipped_panel->visible = shown;
    if (!shown) {
        m_skipped_close->release_focus();
        return;
    }
    for (const auto& c : m_skipped_list->content()->children()) c->queue_free();
    // Each line in a row as tall as its wrapped text, so the list can stack and scroll them.
    Renderer& r = g.app.renderer();
    for (std::size_t i = 0; i < m_skipped_lines.size(); ++i) {
        // Measured with the same size 20 and width 940 as the label below. If one changes the
        // other must too, or wrapped lines would run into the next row. A row is at least 24 high.
        const float height = r.measure_text(m_skipped_lines[i], 20, false, 940).y;
        auto* row = m_skipped_list->add_item<Control>("Line" + std::to_string(i), Vec2{960, std::max(height, 24.f)});
        row->add<Label>("Text", m_skipped_lines[i], 20)->width = 940;
    }
    m_skipped_list->stack_items(10);
    m_skipped_list->scroll_to(0);
    // Accept and back then close the list, whichever control had the focus.
    m_skipped_close->grab_focus();
}

void SelectSongScr::process(double dt)
{
    Node::process(dt);
    if (m_media_wait >= 0) {
        // Stopping at exactly 0 makes the test below reliable. With keystrokes at 0.0 and 0.2
        // seconds, the wait starts again at the second one and the files are read at about 0.5.
        m_media_wait = std::max(0.0, m_media_wait - dt);
        if (m_media_wait == 0) load_pending_media();
    }
    // A custom song's folder may be removed while the game runs; the list then drops it.
    if (m_mode != "custom_songs" || !m_song || m_leaving || m_empty) return;
    // Time adds up across songs, so changing the selection does not put off the next check.
    m_folder_check += dt;
    if (m_folder_check < kFolderCheckEvery) return;
    m_folder_check = 0;
    std::error_code ec;
    // With an error code this call does not throw; a path that cannot be examined gives false and
    // is treated like a removed folder.
    if (std::filesystem::is_directory(SongDB(game().vars, nullptr, nullptr).set_folder(m_mode) + "/" + m_song->namedir,
                                      ec))
        return;
    print_line("la carpeta de la cancion ya no existe: " + m_song->namedir);
    drop_gone_song(m_pos);
    if (!m_empty) show_place(m_place);
}

// Sees events before the title bar and returns true for those it takes. The cases run from the
// most covering to the least: the open folder list, the search field, the tool buttons and finally
// the back key that ends a search.
bool SelectSongScr::input_hook(InputEvent& ev)
{
    Game& g = game();
    if (m_leaving || g.scene_changer->changing_scene || m_tutorial->help()->is_shown()) return false;
    // The list of folders that could not be read holds every key while it is open.
    if (m_skipped_panel->visible) {
        // Touches and other events go through, so Close and the list can still be used by hand.
        // Actions are taken even on release or without a meaning here, which keeps them from the
        // song list below.
        if (ev.type != InputEvent::Type::Action) return false;
        if (ev.pressed && (ev.action == "ui_cancel" || ev.action == "ui_accept")) show_skipped(false);
        else if (ev.pressed && ev.action == "ui_up") m_skipped_list->scroll_by(-60);
        else if (ev.pressed && ev.action == "ui_down") m_skipped_list->scroll_by(60);
        return true;
    }
    const Node* focus = tree() ? tree()->focus_owner() : nullptr;
    // The skipped button needs its own test because it is not a child of m_tools. The search field
    // is left out, since its keys are handled separately.
    const bool tool_focused = focus && focus != m_search && (focus->parent() == m_tools || focus == m_skipped_button);
    if (ev.type == InputEvent::Type::Action && ev.pressed) {
        const bool vertical = ev.action == "ui_up" || ev.action == "ui_down";
        // While typing, up and down still move through the list the search leaves.
        if (vertical && m_search->has_focus()) {
            // The focus stays in the field, so the player can go on typing after looking through
            // the matches.
            move(ev.action == "ui_up" ? -1 : 1);
            return true;
        }
        // From a tool button, up and down go back to the list.
        if (vertical && tool_focused) static_cast<Control*>(const_cast<Node*>(focus))->release_focus();
        // The select action takes the keyboard or gamepad to the tools under the list and back.
        if (ev.action == "ui_select" && !m_search->has_focus() && m_tools->visible) {
            if (tool_focused) static_cast<Control*>(const_cast<Node*>(focus))->release_focus();
            else m_sort_button->grab_focus();
            return true;
        }
    }
    // Back with a search under way first ends the search; a key the field edits with stays its own.
    if (ev.is_action_pressed("ui_cancel") && m_tools->visible && !m_search->text().empty() &&
        !Control::focus_claims(tree(), ev)) {
        m_search->release_focus();
        // The song on show stays selected, now among all songs again, and a second press of back
        // finds the search empty and goes to the title bar.
        set_search("");
        g.audio->play_sfx("btn_back");
        return true;
    }
    return false;
}

// The menu keys reach the list only when no overlay above took them first.
void SelectSongScr::input(InputEvent& ev)
{
    Game& g = game();
    if (m_leaving || g.scene_changer->changing_scene) return;
    // The details and tools are hidden now, so the accept key opens the skipped folders if there
    // are any, and all other events are left alone.
    if (m_empty) {
        if (ev.is_action_pressed("ui_accept") && m_empty_skipped_button->visible) {
            show_skipped(true);
            ev.handled = true;
        }
        return;
    }
    // Typing anywhere starts a search with what was typed.
    if (ev.type == InputEvent::Type::Text) {
        // Spaces alone do not start a search; an empty text is ignored too, since all_of() is true
        // for it.
        if (std::all_of(ev.text.begin(), ev.text.end(), [](char c) { return c == ' '; })) return;
        m_search->grab_focus();
        m_search->insert_text(ev.text);
        ev.handled = true;
        return;
    }
    if (ev.type == InputEvent::Type::Key && ev.pressed && (ev.key == SDLK_PAGEUP || ev.key == SDLK_PAGEDOWN)) {
        jump_group(ev.key == SDLK_PAGEUP ? -1 : 1);
        ev.handled = true;
        return;
    }
    if (ev.type != InputEvent::Type::Action || !ev.pressed) return;
    if (ev.action == "ui_up") move(-1);
    else if (ev.action == "ui_down") move(1);
    else if (ev.action == "ui_left" || ev.action == "ui_right") {
        const int diff = player_record::selected_diff(g.vars.player);
        int next = Functions::get_new_position_on_array(4, diff, ev.action == "ui_left" ? "prev" : "next");
        m_diff_buttons[std::size_t(next)]->set_button_pressed(true);
        choose_difficulty(next);
    } else if (ev.action == "ui_accept") {
        // Needed before the lock is looked at: while a search is settling, m_song comes from the
        // listing, which has no lock id, and a locked song would seem open.
        load_pending_media();
        if (m_lock->visible) go_story();
        else if (!m_confirm->disabled && m_song) confirm();
    } else {
        return;
    }
    ev.handled = true;
}

// Writes the player record with the position, sort and difficulty chosen here. Until one of the
// ways out calls this, those choices are only in memory.
void SelectSongScr::save() { SaveData(game().vars, &game().resources).save_savedata(); }

void SelectSongScr::confirm()
{
    // The live needs the audio and the notes, which a song taken from the listing lacks. If this
    // read fails m_song may be empty, hence the test after it.
    load_pending_media();
    if (m_leaving || !m_song) return;
    Game& g = game();
    m_leaving = true;
    save();
    g.audio->play_sfx("btn_accept");
    SongToPlay& s = g.vars.song_to_play_data;
    // Cleared as a whole, so that no field of the song played before can remain.
    s = SongToPlay{};
    s.id = m_song->id;
    s.namedir = m_song->namedir;
    s.name = m_song->name;
    s.artist = m_song->artist;
    s.album = m_song->album;
    s.cover = m_song->cover;
    s.song_stream = m_song->song_audio;
    s.midi = m_song->midi;
    s.video = m_song->video;
    s.setlist = m_mode;
    if (g.screens.has("SelectBandToPlay")) {
        // The preview is not stopped here; SelectBandToPlay::start() does that when the live
        // begins.
        g.scene_changer->change_scene("SelectBandToPlay");
        return;
    }
    // Until the band choice exists, the live starts with the selected band and skills on.
    g.vars.reset_live_vars();
    g.vars.live["use_skills"] = true;
    g.scene_changer->change_scene("Scenario");
}

void SelectSongScr::go_back()
{
    if (m_leaving) return;
    Game& g = game();
    m_leaving = true;
    save();
    g.audio->stop_preview_song();
    g.scene_changer->change_scene(g.screens.has("MainScr") ? "MainScr" : "DevScreen");
}

void SelectSongScr::go_story()
{
    // m_leaving is set further down, after the test for the story screen, because a missing screen
    // returns to a list that must still react.
    if (m_leaving) return;
    Game& g = game();
    save();
    g.audio->play_sfx("btn_accept");
    if (!g.screens.has("SelectStory")) {
        // The story screens come with a later version: the list stays as it is.
        g.error_msg->show_msg("COMINGSOON");
        return;
    }
    // The mode changes with the screen, never before: the list reads its songs by it.
    m_leaving = true;
    g.audio->stop_preview_song();
    g.vars.current_mode = "story";
    g.scene_changer->change_scene("SelectStory");
}

// slot counts from 1 to 7, and 4 is the selected song.
std::string SelectSongScr::slot_text(int slot) const { return m_slots[std::size_t(slot - 1)]->text; }
std::string SelectSongScr::level_text() const { return m_level->text; }
std::string SelectSongScr::score_text() const { return m_score->text; }
std::string SelectSongScr::fc_text() const { return m_fc->text; }
bool SelectSongScr::confirm_enabled() const { return !m_confirm->disabled; }
bool SelectSongScr::lock_notice_shown() const { return m_lock->visible; }
std::string SelectSongScr::lock_text() const { return m_lock_label->text; }
bool SelectSongScr::empty_panel_shown() const { return m_empty_panel->visible; }
const std::string& SelectSongScr::title_text() const { return m_title->shown_title(); }

// Lists all songs in the scan's order, whatever the search or sort.
std::vector<std::string> SelectSongScr::song_ids() const
{
    std::vector<std::string> out;
    if (m_catalog)
        for (const SongListing& l : m_catalog->songs()) out.push_back(l.id);
    return out;
}
std::size_t SelectSongScr::song_count() const { return m_catalog ? m_catalog->songs().size() : 0; }

// Gives positions in the scan's order, listed as the player sees them: sorted and filtered. Empty
// when nothing matches.
std::vector<int> SelectSongScr::shown_positions() const
{
    std::vector<int> out;
    if (m_catalog && m_place >= 0)
        for (std::size_t i : m_catalog->shown()) out.push_back(int(i));
    return out;
}
const std::string& SelectSongScr::search_text() const { return m_search->text(); }
bool SelectSongScr::search_focused() const { return m_search->has_focus(); }
// The first number is the songs that match the search, the second all songs of the set.
std::string SelectSongScr::count_text() const
{
    if (!m_catalog) return "";
    return game().translation.tr_format(
        "SONGSEARCH_COUNT", {std::to_string(m_catalog->shown().size()), std::to_string(m_catalog->songs().size())});
}
std::string SelectSongScr::group_text() const { return m_group->text; }
bool SelectSongScr::skipped_button_shown() const
{
    return m_empty ? m_empty_skipped_button->visible : m_skipped_button->visible;
}
// Both buttons are given the same text in show_empty(), so this holds for whichever is on show.
std::string SelectSongScr::skipped_button_text() const { return m_skipped_button->text; }
bool SelectSongScr::skipped_panel_shown() const { return m_skipped_panel->visible; }
std::vector<std::string> SelectSongScr::skipped_lines() const { return m_skipped_lines; }
