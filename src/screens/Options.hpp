// The options screen: three sections shown one at a time (audio, live, data), a way to the
// controls screen, and the language button and fullscreen switch that are always there. Every
// control but the two fields of the data section writes its setting the moment it changes; the
// name and e-mail are checked and saved when the player goes back.
#pragma once

#include "engine/Ini.hpp"
#include "engine/Math.hpp"
#include "screens/Screen.hpp"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Button;
class CheckBox;
class Control;
class Label;
class LineEdit;
class Node;
class Slider;
class Translation;
}  // namespace engine
class element_ScreenTitle;
class Scenario_preview_on_options;

class Options : public Screen {
public:
    explicit Options(Game& game);

    void ready() override;
    void process(double dt) override;

    // A slider's option: "music_ui", "effects_ui", "music_live", "effects_pads_live",
    // "skills_live", "alpha_char", "stage_alpha", "notes_velocity" or "audio_offset".
    void slider_moved(const std::string& option, double value);
    // "audio", "live" or "data" shows that section; "controls" opens the controls screen.
    void choose_section(const std::string& option);
    void set_visual_fx_disabled(bool on);
    void set_dynamic_camera(bool on);
    void choose_pad_area(const std::string& mode);
    void switch_language();
    void set_fullscreen(bool on);
    void open_calibration();
    // Checks the name and e-mail, saves them and goes to the main screen; false when refused.
    bool go_back();

    // The percentage the note travel time earns, or none below 80 %.
    static std::optional<int> bonus_percent(double travel_time, double min, double max);
    static std::string bonus_text(const engine::Translation& tr, double travel_time, double min, double max);
    // Not empty, no white space at either end, none of " : / \ ? * | % < >.
    static bool is_valid_file_name(std::string_view text);
    static bool is_valid_name(std::string_view name);
    // Empty, or a valid file name with an at sign and a full stop.
    static bool is_valid_email(std::string_view email);
    // The game folder as the data section shows it: forward slashes, backslashes on Windows.
    static std::string shown_folder(std::string path, bool windows);

    // Read by tests.
    engine::Slider* slider(const std::string& option) const;
    engine::Button* section_button(const std::string& option) const;
    engine::CheckBox* visual_fx_box() const { return m_fx; }
    engine::CheckBox* camera_box() const { return m_camera; }
    engine::CheckBox* fullscreen_box() const { return m_fullscreen; }
    engine::Button* language_button() const { return m_lang_button; }
    engine::Button* pad_area_button(const std::string& mode) const;
    engine::Button* calibrate_button() const { return m_calibrate; }
    engine::LineEdit* name_field() const { return m_name; }
    engine::LineEdit* email_field() const { return m_email; }
    const std::string& bonus_label() const;
    const std::string& folder_text() const;
    std::string visible_section() const;
    Scenario_preview_on_options* preview() const { return m_preview; }
    const std::string& language() const { return m_lang; }

private:
    void build_layout();
    void fill();
    void relabel();
    void link_focus();
    void show_section(const std::string& option);
    void update_bonus();
    void update_offset_label(double ms);
    engine::Label* text(engine::Node* parent, const std::string& name, const std::string& key, int size);
    engine::Slider* add_slider(engine::Node* parent, const std::string& option, const std::string& key,
                               engine::Vec2 pos, float width);
    void write(const std::string& section, const std::string& key, const engine::IniValue& value);

    std::string m_lang;
    bool m_filling = false;
    bool m_leaving = false;
    element_ScreenTitle* m_title = nullptr;
    std::map<std::string, engine::Node*> m_sections;
    std::map<std::string, engine::Button*> m_section_buttons;
    std::map<std::string, engine::Slider*> m_sliders;
    std::map<std::string, engine::Label*> m_values;
    std::map<std::string, engine::Button*> m_pad_buttons;
    // The top control of each section, where the focus enters it.
    std::map<std::string, engine::Control*> m_first;
    engine::CheckBox* m_fx = nullptr;
    engine::CheckBox* m_camera = nullptr;
    engine::CheckBox* m_fullscreen = nullptr;
    engine::Button* m_lang_button = nullptr;
    engine::Button* m_calibrate = nullptr;
    engine::Label* m_bonus = nullptr;
    engine::Label* m_folder = nullptr;
    engine::LineEdit* m_name = nullptr;
    engine::LineEdit* m_email = nullptr;
    Scenario_preview_on_options* m_preview = nullptr;
    // Every translated text of the screen, set again when the language changes.
    std::vector<std::function<void()>> m_texts;
};
