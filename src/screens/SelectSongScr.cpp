#include "screens/SelectSongScr.hpp"

#include "Game.hpp"
#include "engine/App.hpp"
#include "engine/Console.hpp"
#include "engine/Drawables.hpp"
#include "engine/SwipeDetector.hpp"
#include "engine/audio/AudioStream.hpp"
#include "engine/ui/Button.hpp"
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

#include <cstdio>

using namespace engine;

namespace {

const char* kDiffNames[4] = {"Easy", "Medium", "Hard", "Pro"};

}  // namespace

SelectSongScr::SelectSongScr(Game& game) : Screen(game, "SelectSongScr") {}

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
        l->position = {mid ? 8.f : 24.f, float(i * 72 + (i > 3 ? 40 : 0))};
        l->bold = mid;
        float fade = 1.f - 0.22f * float(std::abs(i - 3));
        l->color = mid ? Color{255, 255, 255, 255} : Color{210, 200, 235, 255};
        l->opacity = fade;
        l->width = mid ? 510 : 480;
        m_slots[std::size_t(i)] = l;
    }
    m_slot4_detail = m_list->add<Label>("Slot4Detail", "", 22);
    m_slot4_detail->position = {8, 3 * 72 + 48};
    m_slot4_detail->color = {255, 190, 225, 255};
    m_swipe = m_list->add<SwipeDetector>("Swipe", Vec2{540, 560});
    m_swipe->position = {-12, -20};
    m_swipe->swiped.connect(*this, [this](const std::string& dir) {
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
    m_album = m_details->add<Label>("Album", "", 24);
    m_album->position = {300, 40};
    m_album->width = 280;
    m_beatmap = m_details->add<Label>("Beatmap", "", 20);
    m_beatmap->position = {300, 120};
    m_beatmap->width = 280;
    m_beatmap->color = {200, 200, 230, 255};
    m_diff_group = std::make_shared<ButtonGroup>();
    for (int i = 0; i < 4; ++i) {
        auto* b = apply_button_looks(
            r, m_details->add<Button>(std::string("Diff") + kDiffNames[i], kDiffNames[i], Vec2{128, 50}));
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
    ea->position = {40, 430};
    ea->width = 920;
    ea->color = {255, 190, 225, 255};
    m_empty_panel->visible = false;

    m_title = add<element_ScreenTitle>(g, m_mode == "custom_songs" ? "SELECTSONG_CUSTOM" : "SELECTSONG_LIVE");
    m_title->back.connect(*this, [this] { go_back(); });
    m_tutorial = add<SelectSong>(g);
    m_loading = add<ColorRect>("Loading", Vec2{1280, 720}, Color{0, 0, 0, 255});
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
    std::string result = "OK";
    // Only the song sets that have a scan table are read; any other mode shows an empty list.
    const auto scanned = g.vars.scanned_songs.find(m_mode);
    const bool has_list = scanned != g.vars.scanned_songs.end();
    if (has_list && scanned->is_boolean()) {
        auto r = db.read_songs(m_mode);
        if (std::holds_alternative<std::string>(r)) result = std::get<std::string>(r);
        else result = std::to_string(std::get<int>(r));
    }
    const OrderedJson* table = song_table();
    if (result == "EMPTY" || !table || table->empty()) {
        m_empty = true;
        if (result == "EMPTY") {
            m_empty_panel->visible = true;
        } else if (!has_list) {
            print_line("no hay lista de canciones para el modo " + m_mode);
        } else {
            // The game folder cannot be used: say so rather than explain custom songs.
            print_line("no se pudo escanear canciones: " + result);
            g.error_msg->show_msg("NOPERMISSION_NOTICE_SIMPLE");
        }
        m_title->set_title("EMPTYLIST");
        m_list->visible = false;
        m_details->visible = false;
        m_swipe->enabled = false;
        for (auto* icon : m_updown_icons) icon->visible = false;
    } else {
        for (auto it = table->begin(); it != table->end(); ++it) m_ids.push_back(it.key());
        show_list_at(player_record::list_index(g.vars.player, m_mode));
    }
    m_loading->visible = false;
}

std::string SelectSongScr::name_at(int steps) const
{
    int p = m_pos;
    for (int i = 0; i < std::abs(steps); ++i)
        p = Functions::get_new_position_on_array(m_ids.size(), p, steps > 0 ? "next" : "prev");
    const OrderedJson* table = song_table();
    if (!table) return "Unknown";
    auto song = table->find(m_ids[std::size_t(p)]);
    if (song == table->end() || !song->is_object()) return "Unknown";
    return song->value("name", std::string("Unknown"));
}

const OrderedJson* SelectSongScr::song_table() const
{
    const OrderedJson& scanned = game().vars.scanned_songs;
    auto it = scanned.find(m_mode);
    return it != scanned.end() && it->is_object() ? &*it : nullptr;
}

void SelectSongScr::show_list_at(int pos)
{
    Game& g = game();
    if (pos < 0 || pos >= int(m_ids.size())) {
        print_line("fuera de index al iniciar escaneo");
        pos = 0;
        player_record::set_list_index(g.vars.player, m_mode, 0);
    }
    m_pos = pos;
    auto data = SongDB(g.vars, &g.resources, &g.os, &g.app.renderer()).get_song_data(m_ids[std::size_t(pos)], m_mode);
    if (std::holds_alternative<std::string>(data)) {
        print_line("no se pudo leer la cancion " + m_ids[std::size_t(pos)] + ": " + std::get<std::string>(data));
        m_song.reset();
    } else {
        m_song = std::get<SongData>(std::move(data));
    }
    const int diff = player_record::selected_diff(g.vars.player);
    m_diff_buttons[std::size_t(diff)]->set_button_pressed(true);
    choose_difficulty(diff);

    m_slots[2]->text = name_at(-1);
    m_slots[1]->text = name_at(-2);
    m_slots[0]->text = name_at(-3);
    m_slots[3]->text = name_at(0);
    m_slot4_detail->text = m_song
        ? std::to_string(m_song->diff_easy) + "~" + std::to_string(m_song->diff_hard) + "   " + m_song->artist
        : "";

    m_lock->visible = false;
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
    if (m_song) m_beatmap->text = "beatmap: " + m_song->beatmaker;
    m_cover->texture = m_song && m_song->cover ? m_song->cover : g.app.renderer().texture("assets/no_cover.jpg");
    if (m_song && m_song->preview) g.audio->play_preview_song(m_song->preview);

    m_slots[4]->text = name_at(1);
    m_slots[5]->text = name_at(2);
    m_slots[6]->text = name_at(3);
}

void SelectSongScr::choose_difficulty(int index)
{
    Game& g = game();
    g.audio->play_sfx("btn_change");
    player_record::set_selected_diff(g.vars.player, index);
    if (!m_diff_buttons[std::size_t(index)]->button_pressed())
        m_diff_buttons[std::size_t(index)]->set_button_pressed(true);
    int level = 0;
    if (m_song)
        level = index == 0 ? m_song->diff_easy
            : index == 1   ? m_song->diff_medium
            : index == 2   ? m_song->diff_hard
                           : m_song->diff_pro;
    m_level->text = "Lvl " + Functions::zero_fill(level, 2);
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
    m_confirm->disabled = level <= 0;
}

void SelectSongScr::move(int steps)
{
    Game& g = game();
    int p = Functions::get_new_position_on_array(m_ids.size(), m_pos, steps > 0 ? "next" : "prev");
    player_record::set_list_index(g.vars.player, m_mode, p);
    g.audio->play_sfx("on_list_next_song");
    show_list_at(p);
}

// The menu keys reach the list only when no overlay above took them first.
void SelectSongScr::input(InputEvent& ev)
{
    Game& g = game();
    if (ev.type != InputEvent::Type::Action || !ev.pressed) return;
    if (m_leaving || m_empty || g.scene_changer->changing_scene) return;
    if (ev.action == "ui_up") move(-1);
    else if (ev.action == "ui_down") move(1);
    else if (ev.action == "ui_left" || ev.action == "ui_right") {
        const int diff = player_record::selected_diff(g.vars.player);
        int next = Functions::get_new_position_on_array(4, diff, ev.action == "ui_left" ? "prev" : "next");
        m_diff_buttons[std::size_t(next)]->set_button_pressed(true);
        choose_difficulty(next);
    } else if (ev.action == "ui_accept") {
        if (m_lock->visible) go_story();
        else if (!m_confirm->disabled) confirm();
    } else {
        return;
    }
    ev.handled = true;
}

void SelectSongScr::save() { SaveData(game().vars, &game().resources).save_savedata(); }

void SelectSongScr::confirm()
{
    if (m_leaving || !m_song) return;
    Game& g = game();
    m_leaving = true;
    save();
    g.audio->play_sfx("btn_accept");
    SongToPlay& s = g.vars.song_to_play_data;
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

std::string SelectSongScr::slot_text(int slot) const { return m_slots[std::size_t(slot - 1)]->text; }
std::string SelectSongScr::level_text() const { return m_level->text; }
std::string SelectSongScr::score_text() const { return m_score->text; }
std::string SelectSongScr::fc_text() const { return m_fc->text; }
bool SelectSongScr::confirm_enabled() const { return !m_confirm->disabled; }
bool SelectSongScr::lock_notice_shown() const { return m_lock->visible; }
std::string SelectSongScr::lock_text() const { return m_lock_label->text; }
bool SelectSongScr::empty_panel_shown() const { return m_empty_panel->visible; }
const std::string& SelectSongScr::title_text() const { return m_title->shown_title(); }
