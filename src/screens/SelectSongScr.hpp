// Song selection: browse the songs of the current set in a wrap-around list, choose a difficulty,
// see the best score, hear the preview, and confirm the song for the next live.
#pragma once

#include "screens/Screen.hpp"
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

    // Read by tests and automation.
    const std::vector<std::string>& song_ids() const { return m_ids; }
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

    void move(int steps);
    void choose_difficulty(int index);
    void confirm();
    void go_back();
    void go_story();

private:
    void build_layout();
    void show_list_at(int pos);
    void fill_slots();
    std::string name_at(int steps) const;
    void save();
    // The scan table of the list's song set; none when the set has no list.
    const nlohmann::ordered_json* song_table() const;

    // The song set the list shows, fixed when the screen opens.
    std::string m_mode;
    std::vector<std::string> m_ids;
    int m_pos = 0;
    bool m_empty = false;
    std::optional<SongData> m_song;

    element_ScreenTitle* m_title = nullptr;
    engine::Node* m_list = nullptr;
    std::array<engine::Label*, 7> m_slots{};
    engine::Label* m_slot4_detail = nullptr;
    engine::Node* m_details = nullptr;
    engine::Sprite* m_cover = nullptr;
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
    engine::ColorRect* m_loading = nullptr;
    SelectSong* m_tutorial = nullptr;
    bool m_leaving = false;
};
