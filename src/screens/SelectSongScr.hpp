// Song selection: browse the songs of the current set in a wrap-around list, choose a difficulty,
// see the best score, hear the preview, and confirm the song for the next live. A long list is
// searched by typing, sorted, jumped through by first letter, and rescanned; the folders the scan
// could not read are listed with their reasons.
#pragma once

#include "screens/Screen.hpp"
#include "scripts/SongCatalog.hpp"
#include "scripts/SongDB.hpp"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Button;
class ButtonGroup;
class ColorRect;
class Label;
class LineEdit;
class ScrollList;
class Sprite;
class SwipeDetector;
}  // namespace engine
class element_ScreenTitle;
class element_btn_icon;
class SelectSong;

class SelectSongScr : public Screen {
public:
    explicit SelectSongScr(Game& game);

    void ready() override;
    void input(engine::InputEvent& event) override;
    void process(double dt) override;

    // Read by tests and automation.
    std::vector<std::string> song_ids() const;  // in the listing's order
    std::size_t song_count() const;
    int position() const { return m_pos; }
    std::string slot_text(int slot) const;  // slots 1 to 7
    std::string level_text() const;
    std::string score_text() const;
    std::string fc_text() const;
    bool confirm_enabled() const;
    bool lock_notice_shown() const;
    std::string lock_text() const;
    bool empty_panel_shown() const;
    const std::string& title_text() const;
    const SongData* current_song() const { return m_song ? &*m_song : nullptr; }
    // The songs shown, as scan-table positions in the order shown (all of them without a search).
    std::vector<int> shown_positions() const;
    const std::string& search_text() const;
    bool search_focused() const;
    SongSort sort() const { return m_catalog ? m_catalog->sort() : SongSort::Listing; }
    std::string count_text() const;
    std::string group_text() const;
    bool skipped_button_shown() const;
    std::string skipped_button_text() const;
    bool skipped_panel_shown() const;
    std::vector<std::string> skipped_lines() const;

    void move(int steps);
    void choose_difficulty(int index);
    void confirm();
    void go_back();
    void go_story();
    void set_search(const std::string& text);
    void next_sort();
    void jump_group(int direction);
    void rescan();
    void show_skipped(bool shown);

private:
    void build_layout();
    void build_tools();
    void build_skipped_panel();
    void link_tools();
    // Takes the scan's result: the list and its catalog, or the empty-list panel.
    void take_scan(const std::string& result);
    void show_empty(bool empty, const std::string& result);
    void rebuild_catalog();
    void show_list_at(int pos);
    // Shows the song at a place of the shown list; its media are read only when the song changes.
    void show_place(int place, bool defer_media = false);
    SongData listed_song(std::size_t pos) const;
    void load_pending_media();
    void show_no_match();
    void fill_slots();
    // The folder of the listed song at `pos` is gone: it leaves the list and its preview stops.
    void drop_gone_song(int pos);
    bool input_hook(engine::InputEvent& event);
    std::string name_at(int steps) const;
    void save();
    // The scan table of the list's song set; none when the set has no list.
    const nlohmann::ordered_json* song_table() const;

    // The song set the list shows, fixed when the screen opens.
    std::string m_mode;
    std::unique_ptr<SongCatalog> m_catalog;
    int m_pos = 0;
    int m_place = 0;  // where m_pos stands in the shown list; -1 when nothing is shown
    double m_folder_check = 0;
    double m_media_wait = -1;  // >= 0: the song on show waits this long for its media
    bool m_empty = false;
    std::optional<SongData> m_song;

    element_ScreenTitle* m_title = nullptr;
    engine::Node* m_list = nullptr;
    std::array<engine::Label*, 7> m_slots{};
    engine::Label* m_slot4_detail = nullptr;
    engine::Node* m_details = nullptr;
    engine::Sprite* m_cover = nullptr;
    engine::Label* m_no_cover_word = nullptr;
    engine::Label* m_album = nullptr;
    engine::Label* m_beatmap = nullptr;
    std::array<engine::Button*, 4> m_diff_buttons{};
    std::shared_ptr<engine::ButtonGroup> m_diff_group;
    engine::Label* m_level = nullptr;
    engine::Label* m_score = nullptr;
    engine::Label* m_fc = nullptr;
    engine::Button* m_confirm = nullptr;
    engine::Node* m_lock = nullptr;
    engine::Label* m_lock_label = nullptr;
    engine::Button* m_story_button = nullptr;
    engine::Node* m_empty_panel = nullptr;
    engine::SwipeDetector* m_swipe = nullptr;
    std::vector<element_btn_icon*> m_updown_icons;
    engine::Node* m_tools = nullptr;
    engine::LineEdit* m_search = nullptr;
    engine::Button* m_sort_button = nullptr;
    engine::Button* m_rescan_button = nullptr;
    std::array<engine::Button*, 2> m_group_buttons{};
    engine::Label* m_count = nullptr;
    engine::Label* m_group = nullptr;
    engine::Button* m_skipped_button = nullptr;
    engine::Button* m_empty_skipped_button = nullptr;
    engine::Label* m_empty_skipped = nullptr;
    engine::Node* m_skipped_panel = nullptr;
    engine::ScrollList* m_skipped_list = nullptr;
    engine::Button* m_skipped_close = nullptr;
    std::vector<std::string> m_skipped_lines;
    engine::ColorRect* m_loading = nullptr;
    SelectSong* m_tutorial = nullptr;
    bool m_leaving = false;
};
