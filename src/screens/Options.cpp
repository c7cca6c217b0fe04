/*
 * Shows the settings in three sections and writes each change to the configuration as it is made.
 * ready() builds the controls, fill() copies the stored values into them, link_focus() orders the
 * keyboard movement and show_section() picks what is visible. Controls report changes through
 * handlers that write only while m_filling is false, so loading values does not store them again.
 * The name and e-mail are the exception: they stay in their fields until go_back() has checked
 * them and saved the record. Texts that follow the language are refreshed in place by relabel().
 */
#include "screens/Options.hpp"

#include "Game.hpp"
#include "engine/App.hpp"
#include "engine/Drawables.hpp"
#include "engine/TextCase.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/CheckBox.hpp"
#include "engine/ui/LineEdit.hpp"
#include "engine/ui/Slider.hpp"
#include "screens/CheckSaveData.hpp"
#include "screens/Scenario_preview_on_options.hpp"
#include "screens/SceneChanger.hpp"
#include "screens/ScreenDecor.hpp"
#include "screens/UniversalErrorMsg.hpp"
#include "screens/element_ScreenTitle.hpp"
#include "screens/element_btn_icon.hpp"
#include "scripts/Audio.hpp"
#include "scripts/AudioOffset.hpp"
#include "scripts/ButtonLooks.hpp"
#include "scripts/Config.hpp"
#include "scripts/PlayerRecord.hpp"
#include "scripts/SaveData.hpp"

#include <cmath>
#include <cstdio>

using namespace engine;

namespace {

// Which setting each slider writes.
struct SliderSetting {
    // Also the key of the slider in m_sliders and m_values, and not always the same as the
    // setting's key: "alpha_char" writes skill_char_alpha.
    const char* option;
    const char* section;
    const char* key;
};
// Read in both directions, by fill() to load and by slider_moved() to store. "audio_offset" has no
// row because it is read and applied through the audio_offset functions instead.
constexpr SliderSetting kSliders[] = {
    {"music_ui", "audio", "music_ui"},       {"effects_ui", "audio", "effects_ui"},
    {"music_live", "audio", "music_live"},   {"effects_pads_live", "audio", "effects_pads_live"},
    {"skills_live", "audio", "skills_live"}, {"alpha_char", "live", "skill_char_alpha"},
    {"stage_alpha", "live", "stage_alpha"},  {"notes_velocity", "live", "notes_velocity"},
};
// The order is that of the audio section from top to bottom, for the layout and for the focus
// chain alike. The first name must be an option of kSliders, or the slider would be neither loaded
// nor stored.
constexpr const char* kVolumeKeys[][2] = {
    {"music_ui", "OPT_MUSIC_UI"},       {"effects_ui", "OPT_EFFECTS_UI"},
    {"music_live", "OPT_MUSIC_LIVE"},   {"effects_pads_live", "OPT_EFFECTS_PADS_LIVE"},
    {"skills_live", "OPT_SKILLS_LIVE"},
};

// Plain comparisons, so the bytes of a multi-byte UTF-8 character are never taken for blanks.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Rounded, not cut: 0.29 * 100 is slightly under 29 in floating point and would otherwise show as
// 28 %.
std::string percent(double v) { return std::to_string(int(std::lround(v * 100))) + " %"; }

// Two decimals in any case, so 0.7 reads "0.70 s" and the text keeps its form while the slider
// moves.
std::string seconds_text(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f s", v);
    return buf;
}

// Only a positive value needs its sign added, as to_string() supplies the minus: 12 gives "+12
// ms", -12 gives "-12 ms" and 0 gives "0 ms".
std::string ms_text(double ms)
{
    const long v = std::lround(ms);
    return (v > 0 ? "+" : "") + std::to_string(v) + " ms";
}

}  // namespace

Options::Options(Game& game) : Screen(game, "Options") {}

// The shorter the travel time, the higher the percentage. As min - max is negative, the formula
// equals 118 - 100 * v / (max - min): with limits 0 and 2, v = 0.5 gives 118 - 25 = 93, while v =
// 1 gives 68, which is under 80 and so no bonus at all. Equal limits return early, since they
// would divide by zero.
std::optional<int> Options::bonus_percent(double v, double min, double max)
{
    if (max == min) return std::nullopt;
    const double p = 118 + v / ((min - max) / 100);
    if (p < 80) return std::nullopt;
    // A hair of tolerance, so a percentage that is whole on paper is not cut by the division's rounding.
    return int(std::floor(p + 1e-9));
}

// Uses the translation it is given and no state of the screen, and turns the missing percentage
// into a text of its own.
std::string Options::bonus_text(const Translation& tr, double v, double min, double max)
{
    auto p = bonus_percent(v, min, max);
    return p ? tr.tr_format("OPT_BONUS", {std::to_string(*p)}) : tr.tr("OPT_NO_BONUS");
}

// The test for empty comes first because front() and back() need at least one character. Blanks
// are refused only at the ends, so "a b" passes and " a" does not.
bool Options::is_valid_file_name(std::string_view t)
{
    if (t.empty() || is_blank(t.front()) || is_blank(t.back())) return false;
    return t.find_first_of(":/\\?*\"|%<>") == std::string_view::npos;
}

// Leaves the rule to CheckSaveData, so a name accepted here is also one that passes there.
bool Options::is_valid_name(std::string_view name) { return CheckSaveData::is_valid_player_name(name); }

// The e-mail is optional, so an empty one is valid. Otherwise the check is a loose one of form:
// the file-name rule, plus an "@" and a dot somewhere in the text.
bool Options::is_valid_email(std::string_view e)
{
    if (e.empty()) return true;
    return is_valid_file_name(e) && e.find('@') != std::string_view::npos && e.find('.') != std::string_view::npos;
}

// Works on its own copy of the path. A path with mixed separators is first brought to forward
// slashes and then, for Windows only, to backslashes, so either way a single kind is left.
std::string Options::shown_folder(std::string path, bool windows)
{
    for (char& c : path)
        if (c == '\\') c = '/';
    if (windows)
        for (char& c : path)
            if (c == '/') c = '\\';
    return path;
}

// Makes a label and registers how to translate it again. The stored function holds the bare
// pointer, so the label must not be destroyed while relabel() can still run.
Label* Options::text(Node* parent, const std::string& name, const std::string& key, int size)
{
    auto* l = parent->add<Label>(name, game().tr(key), size);
    m_texts.push_back([this, l, key] { l->text = game().tr(key); });
    return l;
}

// Builds a caption, the slider 30 below it and a value label to its right, and registers the last
// two under the option, where fill(), link_focus() and slider_moved() look them up. The value
// label stays empty until fill() or the first movement.
Slider* Options::add_slider(Node* parent, const std::string& option, const std::string& key, Vec2 pos, float width)
{
    Renderer& r = game().app.renderer();
    auto* caption = text(parent, "Caption_" + option, key, 21);
    caption->position = pos;
    caption->width = width;
    caption->max_lines = 1;
    caption->color = {225, 210, 245, 255};
    auto* s = parent->add<Slider>("Slider_" + option, Vec2{width, 40});
    s->position = pos + Vec2{0, 30};
    s->track_texture = r.texture("assets/ui/slider_track.png");
    s->fill_texture = r.texture("assets/ui/slider_fill.png");
    s->grabber_texture = r.texture("assets/ui/slider_grabber.png");
    // Continuous, so a value written by hand is shown as it is; the keys move by steps.
    s->min_value = 0;
    // The range suits volumes and opacities, stored as fractions. The travel time and the audio
    // offset replace it, the first in fill() and the second in build_layout().
    s->max_value = 1;
    s->step = 0;
    s->keyboard_step = 0.05;
    s->value_changed.connect(*this, [this, option](double v) { slider_moved(option, v); });
    auto* value = parent->add<Label>("Value_" + option, "", 21);
    value->bold = true;
    value->position = pos + Vec2{width + 20, 38};
    m_sliders[option] = s;
    m_values[option] = value;
    return s;
}

// Only creates and connects; the stored values come later from fill(). The maps filled here are
// indexed by option elsewhere, so an option's spelling has to be the same in all of them.
void Options::build_layout()
{
    Game& g = game();
    Renderer& r = g.app.renderer();
    add_backdrop(*this, r, Color{10, 6, 26, 170});

    // The section buttons, the language button and the fullscreen switch on the left. The button
    // of the section on show is the selected one; the controls button leads away instead.
    auto sections = std::make_shared<ButtonGroup>();
    // Each button is registered twice: in m_texts for a change of language, and in
    // m_section_buttons for the selection and the focus.
    auto section = [&](const std::string& option, const std::string& key, float y) {
        auto* b = apply_button_looks(r, add<Button>("Section_" + option, g.tr(key), Vec2{250, 60}));
        b->position = {40, y};
        if (option != "controls") b->set_button_group(sections);
        b->font_size = 24;
        b->pressed.connect(*this, [this, option] { choose_section(option); });
        m_texts.push_back([this, b, key] { b->text = game().tr(key); });
        m_section_buttons[option] = b;
    };
    section("audio", "OPT_SECTION_AUDIO", 110);
    section("live", "OPT_SECTION_LIVE", 182);
    section("data", "OPT_SECTION_DATA", 254);
    section("controls", "OPT_SECTION_CONTROLS", 326);
    m_lang_button = apply_button_looks(r, add<Button>("Language", "", Vec2{250, 60}));
    m_lang_button->position = {40, 440};
    m_lang_button->font_size = 22;
    m_lang_button->pressed.connect(*this, [this] { switch_language(); });
    m_fullscreen = add<CheckBox>("Fullscreen", g.tr("OPT_FULLSCREEN"), Vec2{250, 48});
    m_fullscreen->position = {40, 520};
    m_fullscreen->texture_checked = r.texture("assets/ui/checkbox_on.png");
    m_fullscreen->texture_unchecked = r.texture("assets/ui/checkbox_off.png");
    m_fullscreen->toggled.connect(*this, [this](bool on) { set_fullscreen(on); });
    m_texts.push_back([this] { m_fullscreen->text = game().tr("OPT_FULLSCREEN"); });

    auto* panel = add<NinePatch>("Panel", r.texture("assets/ui/panel.png"), Vec2{930, 600}, 24);
    panel->position = {320, 100};
    // These names are the options that choose_section() hands to show_section(). The three nodes
    // share one place in the panel, so just one of them may be visible at a time.
    for (const char* s : {"audio", "live", "data"}) m_sections[s] = panel->add<Node>(std::string("Section_") + s);

    // Audio: the five volumes.
    Node* audio = m_sections["audio"];
    // The last slider's caption is at 40 + 4 * 108 = 472 and its track runs from 502 to 542, still
    // inside the panel's height of 600.
    for (int i = 0; i < 5; ++i)
        add_slider(audio, kVolumeKeys[i][0], kVolumeKeys[i][1], {50, 40.f + float(i) * 108.f}, 680);

    // Live: the two opacities, the note travel time and the audio offset on the left, the boxes and
    // the pad layout under them, the preview on the right.
    Node* live = m_sections["live"];
    add_slider(live, "alpha_char", "OPT_SKILL_CHAR_ALPHA", {40, 24}, 430);
    add_slider(live, "stage_alpha", "OPT_STAGE_ALPHA", {40, 106}, 430);
    add_slider(live, "notes_velocity", "OPT_NOTES_VELOCITY", {40, 188}, 430)->keyboard_step = 0.05;
    // The caption and the bonus share a line: each keeps to its part of it.
    live->find_as<Label>("Caption_notes_velocity")->width = 300;
    m_bonus = live->add<Label>("Bonus", "", 19);
    m_bonus->position = {350, 190};
    m_bonus->width = 120;
    m_bonus->max_lines = 1;
    m_bonus->align = Align::Right;
    m_bonus->color = {255, 214, 92, 255};
    // Narrower than the sliders above, to leave room for the value and the calibrate button: the
    // track ends at 340, the value starts at 360 and the button at 440.
    Slider* offset = add_slider(live, "audio_offset", "OPT_AUDIO_OFFSET", {40, 270}, 300);
    // This slider works in milliseconds, not in fractions: whole ones when dragged, five at a time
    // with the keys.
    offset->min_value = audio_offset::kMinMs;
    offset->max_value = audio_offset::kMaxMs;
    offset->step = 1;
    offset->keyboard_step = 5;
    m_calibrate = apply_button_looks(r, live->add<Button>("Calibrate", g.tr("OPT_CALIBRATE"), Vec2{160, 50}));
    m_calibrate->position = {440, 294};
    m_calibrate->font_size = 20;
    m_calibrate->pressed.connect(*this, [this] { open_calibration(); });
    m_texts.push_back([this] { m_calibrate->text = game().tr("OPT_CALIBRATE"); });
    auto check = [&](const std::string& name, const std::string& key, float y) {
        auto* c = live->add<CheckBox>(name, g.tr(key), Vec2{560, 46});
        c->position = {40, y};
        c->font_size = 21;
        c->texture_checked = r.texture("assets/ui/checkbox_on.png");
        c->texture_unchecked = r.texture("assets/ui/checkbox_off.png");
        m_texts.push_back([this, c, key] { c->text = game().tr(key); });
        return c;
    };
    m_fx = check("VisualFx", "OPT_VISUAL_FX_DISABLED", 362);
    m_fx->toggled.connect(*this, [this](bool on) { set_visual_fx_disabled(on); });
    m_camera = check("DynamicCamera", "OPT_DINAMIC_CAMERA", 414);
    m_camera->toggled.connect(*this, [this](bool on) { set_dynamic_camera(on); });
    auto* pad_caption = text(live, "Caption_pad_area", "OPT_PAD_AREA", 21);
    pad_caption->position = {40, 474};
    pad_caption->color = {225, 210, 245, 255};
    auto group = std::make_shared<ButtonGroup>();
    const char* modes[][2] = {{"curve", "OPT_PAD_CURVE"}, {"rect", "OPT_PAD_RECT"}};
    for (int i = 0; i < 2; ++i) {
        // The mode is also the text stored in area_pad_mode, so renaming it would break the match
        // with settings already saved.
        const std::string mode = modes[i][0], key = modes[i][1];
        auto* b = apply_button_looks(r, live->add<Button>("PadArea_" + mode, g.tr(key), Vec2{200, 52}));
        b->position = {40.f + float(i) * 220.f, 508};
        b->font_size = 21;
        b->toggle_mode = true;
        b->set_button_group(group);
        // Choosing one button also releases the other in the group, and that release must not be
        // stored as a choice.
        b->toggled.connect(*this, [this, mode](bool on) {
            if (on) choose_pad_area(mode);
        });
        m_texts.push_back([this, b, key] { b->text = game().tr(key); });
        m_pad_buttons[mode] = b;
    }
    m_preview = live->add<Scenario_preview_on_options>(g);
    m_preview->position = {620, 40};

    // Data: the name, the e-mail and where the game keeps its files.
    Node* data = m_sections["data"];
    auto field = [&](const std::string& name, const std::string& key, float y, int max_length) {
        auto* caption = text(data, "Caption_" + name, key, 21);
        caption->position = {50, y};
        caption->color = {225, 210, 245, 255};
        auto* f = data->add<LineEdit>(name, Vec2{620, 56});
        f->position = {50, y + 32};
        f->font_size = 26;
        f->max_length = max_length;
        return f;
    };
    m_name = field("Name", "OPT_NAME", 40, 24);
    m_email = field("Email", "OPT_EMAIL", 160, 64);
    // Left empty here, since the sentence around the path is translated and relabel() composes it.
    m_folder = data->add<Label>("Folder", "", 19);
    m_folder->position = {50, 300};
    m_folder->width = 830;
    m_folder->color = {205, 195, 230, 255};

    m_title = add<element_ScreenTitle>(g, "OPT_TITLE");
    m_title->back.connect(*this, [this] { go_back(); });
}

// Needs every control of build_layout() and must run before show_section(), which reads the
// m_first entries set at the end.
void Options::link_focus()
{
    // The live section mixes narrow sliders with wide boxes, which the nearest-control rule would
    // skip over: every section gets an explicit order from top to bottom.
    auto chain = [](std::vector<Control*> list) {
        // Written as i + 1 < size() because size() - 1 would wrap round to a huge number for an
        // empty list.
        for (std::size_t i = 0; i + 1 < list.size(); ++i) {
            list[i]->set_focus_neighbor(FocusDirection::Down, list[i + 1]);
            list[i + 1]->set_focus_neighbor(FocusDirection::Up, list[i]);
        }
    };
    std::vector<Control*> audio;
    for (const auto& v : kVolumeKeys) audio.push_back(m_sliders[v[0]]);
    chain(audio);
    // The chain ends at the "curve" button. "rect" stands beside it and the calibrate button
    // beside the offset slider, so both are linked on their own below.
    chain({m_sliders["alpha_char"], m_sliders["stage_alpha"], m_sliders["notes_velocity"], m_sliders["audio_offset"],
           m_fx, m_camera, m_pad_buttons["curve"]});
    chain({m_name, m_email});
    Slider* offset = m_sliders["audio_offset"];
    offset->set_focus_neighbor(FocusDirection::Right, m_calibrate);
    m_calibrate->set_focus_neighbor(FocusDirection::Left, offset);
    // Up and down from here go where they go from the offset slider next to it, so a detour to
    // this button does not lose the place in the column.
    m_calibrate->set_focus_neighbor(FocusDirection::Up, m_sliders["notes_velocity"]);
    m_calibrate->set_focus_neighbor(FocusDirection::Down, m_fx);
    m_pad_buttons["curve"]->set_focus_neighbor(FocusDirection::Right, m_pad_buttons["rect"]);
    m_pad_buttons["rect"]->set_focus_neighbor(FocusDirection::Left, m_pad_buttons["curve"]);
    m_pad_buttons["rect"]->set_focus_neighbor(FocusDirection::Up, m_camera);
    // The top control of each section, where the focus enters from the left column. "controls" has
    // no entry, as it has no section here.
    m_first["audio"] = audio.front();
    m_first["live"] = m_sliders["alpha_char"];
    m_first["data"] = m_name;
}

// Takes only "audio", "live" or "data": the option indexes m_first, and for another one there
// would be no control to link.
void Options::show_section(const std::string& option)
{
    for (auto& [name, node] : m_sections) node->visible = name == option;
    m_section_buttons[option]->set_button_pressed(true);
    // Right from the left column goes into the section shown; up from its top comes back.
    Control* first = m_first[option];
    for (auto& [name, b] : m_section_buttons) b->set_focus_neighbor(FocusDirection::Right, first);
    m_lang_button->set_focus_neighbor(FocusDirection::Right, first);
    m_fullscreen->set_focus_neighbor(FocusDirection::Right, first);
    first->set_focus_neighbor(FocusDirection::Up, m_section_buttons[option]);
    // Left from these controls returns to the button of the section on show. The links are set
    // anew on each change; those of controls in hidden sections are of no effect until their
    // section is shown, and by then they have been set again.
    for (Control* c :
         {static_cast<Control*>(m_fx), static_cast<Control*>(m_camera), static_cast<Control*>(m_pad_buttons["curve"]),
          static_cast<Control*>(m_name), static_cast<Control*>(m_email)})
        c->set_focus_neighbor(FocusDirection::Left, m_section_buttons[option]);
}

// Translates the open screen again without rebuilding it, so fields and sliders keep what they
// hold. The registered functions cover the fixed texts; the ones after them need arguments or a
// calculation. m_lang has to be set before the call.
void Options::relabel()
{
    Game& g = game();
    for (auto& f : m_texts) f();
    m_title->set_title("OPT_TITLE");
    m_lang_button->text = g.translation.tr_format("LANG_L", {engine::upper_ascii(m_lang)});
    m_folder->text =
        g.translation.tr_format("THESAVEDATAOFGAME", {shown_folder(g.vars.user_path_root, g.os.name() == "Windows")});
    // The bonus line mixes a number with translated words, so it is composed again too.
    update_bonus();
}

// Loads everything from the configuration, the player's record and the window. The handlers may
// run while the values are set, but with m_filling on they neither write nor play a sound. There
// is no return in between, so the flag is always cleared at the end.
void Options::fill()
{
    Game& g = game();
    Config& cfg = *g.config;
    m_filling = true;
    m_lang = cfg.get_string("misc", "lang");
    m_fx->set_checked(cfg.get_bool("live", "visual_fx_disabled"));
    m_camera->set_checked(cfg.get_bool("live", "dinamic_camera"));
    // Set here as well because set_visual_fx_disabled(), which normally does it, returns at once
    // during filling.
    m_camera->disabled = m_fx->is_checked();
    for (const auto& s : kSliders) {
        Slider* sl = m_sliders[s.option];
        // The conversion to std::string makes this compare the text and not two pointers.
        if (std::string(s.option) == "notes_velocity") {
            // The range comes first, so the value is not clamped to the one before.
            sl->min_value = g.vars.notes_velocity[0];
            sl->max_value = g.vars.notes_velocity[1];
        }
        sl->set_value(cfg.get_real(s.section, s.key));
    }
    // Set directly, so the preview is right even if a slider already stood at the stored value and
    // reported no change.
    m_preview->set_character_alpha(cfg.get_real("live", "skill_char_alpha"));
    m_preview->set_stage_alpha(cfg.get_real("live", "stage_alpha"));
    m_sliders["audio_offset"]->set_value(audio_offset::current_ms(cfg));
    // Takes the value back from the slider and not from the configuration, so the label agrees
    // with the position shown if the stored value lay outside the range.
    for (const auto& [option, s] : m_sliders) {
        if (option == "notes_velocity") m_values[option]->text = seconds_text(s->value());
        else if (option == "audio_offset") update_offset_label(s->value());
        else m_values[option]->text = percent(s->value());
    }
    const std::string pad_mode = cfg.get_string("live", "area_pad_mode");
    // Anything but "rect" counts as "curve", so one of the two is selected even when the setting
    // is missing or unknown.
    if (Button* b = pad_area_button(pad_mode == "rect" ? "rect" : "curve")) b->set_button_pressed(true);
    m_fullscreen->set_checked(g.app.fullscreen());
    m_name->set_text(player_record::player_name(g.vars.player));
    // Looked up, not indexed: a record without an e-mail is left without one.
    const auto email = g.vars.player.find("email");
    m_email->set_text(email != g.vars.player.end() && email->is_string() ? email->get<std::string>() : std::string());
    // Comes after the sliders and m_lang are set, since it reads the travel time for the bonus and
    // the language for its button.
    relabel();
    m_filling = false;
}

// The order matters: fill() needs the controls, and show_section() needs the first controls that
// link_focus() records.
void Options::ready()
{
    Game& g = game();
    build_layout();
    fill();
    link_focus();
    show_section("audio");
    // Android has neither the fullscreen box nor the controls section, and no button takes the
    // focus at the start.
    m_fullscreen->visible = !g.is_android();
    m_section_buttons["controls"]->visible = !g.is_android();
    if (!g.is_android()) m_section_buttons["audio"]->grab_focus();
}

void Options::process(double)
{
    // F11 may switch the window while the screen is open: the box follows without writing again.
    if (m_fullscreen->is_checked() != game().app.fullscreen()) {
        // With the flag on, set_fullscreen() returns at once, so there is no click and no second
        // switch of the window.
        m_filling = true;
        m_fullscreen->set_checked(game().app.fullscreen());
        m_filling = false;
    }
}

void Options::write(const std::string& section, const std::string& key, const IniValue& value)
{
    game().config->set_conf_value(section, key, value);
}

// The preview and the labels follow in every case; the configuration is written only when the
// player moved the slider, not during filling.
void Options::slider_moved(const std::string& option, double v)
{
    if (option == "alpha_char") m_preview->set_character_alpha(v);
    if (option == "stage_alpha") m_preview->set_stage_alpha(v);
    if (option == "notes_velocity") {
        m_values[option]->text = seconds_text(v);
        update_bonus();
    } else if (option == "audio_offset") {
        update_offset_label(v);
    } else if (auto it = m_values.find(option); it != m_values.end()) {
        it->second->text = percent(v);
    }
    if (m_filling) return;
    if (option == "audio_offset") {
        apply_audio_offset(*game().config, v);
        return;
    }
    // Stored in the slider's own unit: a fraction for volumes and opacities, seconds for the
    // travel time, never the percentage shown.
    for (const auto& s : kSliders)
        if (option == s.option) write(s.section, s.key, v);
}

// Uses the slider's current position, so it serves both while dragging and after a change of
// language.
void Options::update_bonus()
{
    Game& g = game();
    Slider* s = m_sliders["notes_velocity"];
    m_bonus->text = bonus_text(g.translation, s->value(), g.vars.notes_velocity[0], g.vars.notes_velocity[1]);
}

void Options::update_offset_label(double ms) { m_values["audio_offset"]->text = ms_text(ms); }

// The three sections are swapped in place and keep their unsaved fields; only "controls" leaves
// the screen.
void Options::choose_section(const std::string& option)
{
    Game& g = game();
    if (m_leaving) return;
    g.audio->play_sfx("btn_accept");
    if (option == "controls") {
        // The name and e-mail are neither checked nor kept on this way out.
        m_leaving = true;
        g.scene_changer->change_scene("Options_Controls");
        return;
    }
    show_section(option);
}

void Options::set_visual_fx_disabled(bool on)
{
    if (m_filling) return;
    Game& g = game();
    g.audio->play_sfx("btn_change");
    write("live", "visual_fx_disabled", on);
    if (on) {
        // Clearing the camera box writes its false and plays its own sound.
        m_camera->set_checked(false);
        m_camera->disabled = true;
    } else {
        // The box can be used again but stays clear: the earlier choice is not brought back,
        // because switching the effects off has overwritten it.
        m_camera->disabled = false;
    }
}

void Options::set_dynamic_camera(bool on)
{
    if (m_filling) return;
    game().audio->play_sfx("btn_change");
    write("live", "dinamic_camera", on);
}

void Options::choose_pad_area(const std::string& mode)
{
    // Selecting the stored mode in fill() also arrives here, and must not write it back or click.
    if (m_filling) return;
    game().audio->play_sfx("btn_change");
    write("live", "area_pad_mode", mode);
}

void Options::switch_language()
{
    Game& g = game();
    g.audio->play_sfx("btn_accept");
    // Toggles between the two languages; any stored value other than "en" leads to "en".
    m_lang = m_lang == "en" ? "es" : "en";
    write("misc", "lang", m_lang);
    // The locale has to change before relabel(), which reads every text through it.
    g.translation.set_locale(m_lang);
    relabel();
}

// Goes through Game and not through write(), as the window itself has to change.
void Options::set_fullscreen(bool on)
{
    if (m_filling) return;
    game().audio->play_sfx("btn_change");
    game().set_fullscreen(on);
}

// Leaves at once like the controls section, so a name or e-mail typed but not confirmed by
// go_back() is not kept.
void Options::open_calibration()
{
    if (m_leaving) return;
    Game& g = game();
    g.audio->play_sfx("btn_accept");
    m_leaving = true;
    g.scene_changer->change_scene("Options_Calibration");
}

// The only way out that keeps the name and e-mail. Returns true just when the screen is being
// left; false means it was already leaving, a notice is still open or a field was refused, and the
// screen then stays as it is.
bool Options::go_back()
{
    Game& g = game();
    if (m_leaving || g.error_msg->is_shown()) return false;
    // Both fields are checked before either is stored, so a bad e-mail does not leave a new name
    // behind in the record.
    const std::string name = m_name->text();
    const std::string email = m_email->text();
    if (!is_valid_name(name)) {
        g.error_msg->show_msg("INVALIDNAME1");
        return false;
    }
    if (!is_valid_email(email)) {
        g.error_msg->show_msg("INVALIDNAME2");
        return false;
    }
    g.vars.player["name"] = name;
    g.vars.player["email"] = email;
    // Saved before the change of screen, with the new name and e-mail already in the record.
    SaveData(g.vars, &g.resources).save_savedata();
    m_leaving = true;
    g.scene_changer->change_scene("MainScr");
    return true;
}

// Like the two lookups below, searches without indexing and returns null for an unknown option, so
// asking never adds an entry.
Slider* Options::slider(const std::string& option) const
{
    auto it = m_sliders.find(option);
    return it == m_sliders.end() ? nullptr : it->second;
}

Button* Options::section_button(const std::string& option) const
{
    auto it = m_section_buttons.find(option);
    return it == m_section_buttons.end() ? nullptr : it->second;
}

Button* Options::pad_area_button(const std::string& mode) const
{
    auto it = m_pad_buttons.find(mode);
    return it == m_pad_buttons.end() ? nullptr : it->second;
}

const std::string& Options::bonus_label() const { return m_bonus->text; }
const std::string& Options::folder_text() const { return m_folder->text; }

// show_section() leaves exactly one section visible, so the first one found is the answer; empty
// if none is.
std::string Options::visible_section() const
{
    for (const auto& [name, node] : m_sections)
        if (node->visible) return name;
    return {};
}
