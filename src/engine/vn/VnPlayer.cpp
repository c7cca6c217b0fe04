/*
 * Plays a visual-novel script by running command lines in order until one has to wait. run() feeds
 * lines to execute(); say() and start_fade() set m_wait, which ends the loop, and process(),
 * advance() or input() clear it and call run() again. m_pc only moves forward, and each spoken
 * line also goes into the log that the backlog panel shows. Opening the backlog freezes typing,
 * fades and the automatic modes, because process() returns early while it is shown.
 */
#include "engine/vn/VnPlayer.hpp"

#include "engine/Console.hpp"
#include "engine/Drawables.hpp"
#include "engine/Input.hpp"
#include "engine/audio/AudioPlayer.hpp"
#include "engine/audio/AudioStream.hpp"
#include "engine/ui/Button.hpp"

#include <algorithm>
#include <cmath>

namespace engine::vn {

namespace {

constexpr Vec2 kStage{1280, 720};
constexpr float kSlotCenters[VnPlayer::kSlots] = {270, 640, 1010};
constexpr Color kDimmed{125, 125, 140, 255};
constexpr Color kNarrationColor{214, 222, 255, 255};
constexpr Color kSpeechColor{250, 248, 255, 255};
const std::string kEmpty;

bool ends_with(const std::string& s, std::string_view tail)
{
    // The size test comes first because the subtraction would wrap around for a string shorter
    // than the tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

VnPlayer::VnPlayer(Renderer& renderer, Mixer& mixer, Loader loader, std::string music_bus, std::string effects_bus,
                   Captions captions)
    : Node("VnPlayer"),
      m_renderer(renderer),
      m_mixer(mixer),
      m_loader(std::move(loader)),
      m_captions(std::move(captions))
{
    m_music = std::make_unique<AudioPlayer>(m_mixer, std::move(music_bus));
    m_effect = std::make_unique<AudioPlayer>(m_mixer, std::move(effects_bus));

    // Ground, background and slots hang under one node so that the shake can move them together by
    // its position, while the box, cover and buttons stay still.
    m_stage = add<Node>("Stage");
    m_stage->add<ColorRect>("Ground", kStage, Color{0, 0, 0, 255});
    m_background = m_stage->add<Sprite>("Background");
    m_background->centered = false;
    m_background->size = kStage;
    for (int i = 0; i < kSlots; ++i) {
        auto* s = m_stage->add<Sprite>("Char" + std::to_string(i + 1));
        s->centered = false;
        s->visible = false;
        m_slots[std::size_t(i)] = s;
    }

    m_box = add<NinePatch>("TextBox", nullptr, Vec2{1180, 176}, 20);
    m_box->position = {50, 526};
    m_box->fallback = {14, 10, 34, 222};
    m_box->visible = false;
    m_name_plate = m_box->add<NinePatch>("NamePlate", nullptr, Vec2{300, 46}, 14);
    m_name_plate->position = {24, -30};
    m_name_plate->fallback = {120, 56, 150, 240};
    m_name = m_name_plate->add<Label>("Name", "", 24);
    m_name->bold = true;
    m_name->position = {18, 9};
    m_name->width = 264;
    m_text = m_box->add<Label>("Text", "", 25);
    m_text->position = {36, 34};
    m_text->width = 1100;
    m_text->visible_characters = 0;
    m_next_mark = m_box->add<Label>("Next", "\u25BC", 20);
    m_next_mark->position = {1140, 140};
    m_next_mark->visible = false;

    m_cover = add<ColorRect>("Cover", kStage, Color{0, 0, 0, 255});
    m_cover->opacity = 0;

    // Buttons for the mouse and touch; the keys reach the same toggles through input().
    auto hud_button = [this](const std::string& name, const std::string& text, float x) {
        auto* b = add<Button>(name, text, Vec2{128, 46});
        b->position = {x, 16};
        // Kept out of keyboard focus, so accept stays free for advance() and does not press a
        // button.
        b->focusable = false;
        b->font_size = 20;
        return b;
    };
    m_auto_button = hud_button("Auto", m_captions.auto_mode, 856);
    m_auto_button->pressed.connect(*this, [this] { set_auto(!m_auto); });
    m_skip_button = hud_button("Skip", m_captions.skip, 996);
    m_skip_button->pressed.connect(*this, [this] { set_skip(!m_skip); });
    m_log_button = hud_button("Log", m_captions.backlog, 1136);
    m_log_button->pressed.connect(*this, [this] { show_backlog(!backlog_shown()); });

    m_log_panel = add<Node>("Backlog");
    m_log_panel->add<ColorRect>("Shade", kStage, Color{6, 4, 18, 235});
    auto* title = m_log_panel->add<Label>("Title", m_captions.backlog_title, 30);
    title->bold = true;
    title->position = {170, 22};  // beside the host's own buttons in the corner
    // Rows are 102 units apart starting at 90, so the sixth begins at 600. The label pairs are
    // made once here and refresh_backlog() only changes their text.
    for (std::size_t i = 0; i < kBacklogRows; ++i) {
        const float y = 90.f + float(i) * 102.f;
        auto* who = m_log_panel->add<Label>("Speaker" + std::to_string(i), "", 21);
        who->bold = true;
        who->position = {60, y};
        who->color = {255, 170, 215, 255};
        auto* what = m_log_panel->add<Label>("Line" + std::to_string(i), "", 21);
        what->position = {60, y + 28};
        what->width = 1160;
        m_log_rows.emplace_back(who, what);
    }
    m_log_panel->visible = false;
    refresh_toggles();
}

VnPlayer::~VnPlayer() = default;

void VnPlayer::set_sounds(std::map<std::string, std::string> sounds)
{
    m_content.sounds = std::move(sounds);
    // Streams are cached under the sound's key, and the same key may now lead to another path.
    m_streams.clear();
}

void VnPlayer::set_content(Content content)
{
    m_content = std::move(content);
    m_streams.clear();
}

void VnPlayer::set_box_texture(TexturePtr box, TexturePtr name_plate)
{
    m_box->texture = std::move(box);
    m_name_plate->texture = std::move(name_plate);
}

bool VnPlayer::start()
{
    // An empty script leaves m_started false, so start() can be called again once there is one.
    if (m_started || m_content.script.empty()) return false;
    m_started = true;
    run();
    return true;
}

// Runs lines until one waits for the reader or a fade, or the script ends.
void VnPlayer::run()
{
    NodeRef<Node> self(this);
    // Commands that do not wait run back to back within one call. A caller that wants to go on
    // must set m_wait to None first, or this loop does nothing.
    while (m_wait == Wait::None && m_pc < m_content.script.size()) {
        // m_pc moves on before the line runs, so a line that waits is not run again when the
        // script resumes.
        const std::size_t index = m_pc++;
        execute(m_content.script[index], index);
    }
    // A script whose last line is spoken ends only after the reader, or an automatic mode, leaves
    // that line. m_finished is set before the signal, so a handler already sees finished() as true
    // and the signal cannot be raised twice.
    if (m_wait == Wait::None && m_pc >= m_content.script.size() && !m_finished) {
        m_finished = true;
        m_next_mark->visible = false;
        script_finished.emit();
    }
}

void VnPlayer::skip_line(const Line& line, const std::string& why) const
{
    print_line("vn: línea " + std::to_string(line.source_line) + " omitida (" + line.command + "): " + why);
}

std::optional<int> VnPlayer::slot_of(const std::string& name) const
{
    // Names count from one and slots from zero: "char1" gives 0 and "char3" gives 2. Any other
    // name gives no slot.
    for (int i = 0; i < kSlots; ++i)
        if (name == "char" + std::to_string(i + 1)) return i;
    return std::nullopt;
}

void VnPlayer::execute(const Line& line, std::size_t index)
{
    // The count is checked before any branch reads its arguments, so a[0] and a[1] below exist
    // whenever the table promises them. A new command needs an entry in argument_count() as well
    // as a branch here.
    const int wanted = argument_count(line.command);
    if (wanted < 0) return skip_line(line, "orden desconocida");
    if (int(line.args.size()) != wanted)
        return skip_line(line,
                         "espera " + std::to_string(wanted) + " argumentos, tiene " + std::to_string(line.args.size()));
    const std::string& cmd = line.command;
    const auto& a = line.args;
    if (cmd == "say") {
        // An unknown speaker is reported but the text is still shown: say() treats it as
        // narration, so the reader loses no line.
        if (a[0] != kNone && !m_content.speakers.count(a[0])) skip_line(line, "personaje desconocido " + a[0]);
        say(a[0], a[1], index);
    } else if (cmd == "scene_bg") {
        auto it = m_content.images.find(a[0]);
        // Character pictures are refused as backgrounds, and backgrounds as characters further
        // down. On refusal the earlier picture and key stay.
        if (it == m_content.images.end() || it->second.character) return skip_line(line, "fondo desconocido " + a[0]);
        m_background->texture = m_renderer.texture(it->second.path);
        m_background_key = a[0];
    } else if (cmd == "sprite_char") {
        auto slot = slot_of(a[1]);
        if (!slot) return skip_line(line, "hueco desconocido " + a[1]);
        Sprite* s = m_slots[std::size_t(*slot)];
        if (a[0] == kNone) {
            s->texture = nullptr;
            s->visible = false;
            m_slot_keys[std::size_t(*slot)].clear();
            return apply_focus();
        }
        auto it = m_content.images.find(a[0]);
        if (it == m_content.images.end() || !it->second.character)
            return skip_line(line, "personaje sin imagen " + a[0]);
        s->texture = m_renderer.texture(it->second.path);
        const Vec2 size = it->second.size.x > 0 ? it->second.size : s->drawn_size();
        s->size = size;
        // Standing on the bottom edge; the text box covers the legs, as in a stage photo.
        s->position = {kSlotCenters[*slot] - size.x / 2, kStage.y - size.y + 40};
        s->visible = true;
        m_slot_keys[std::size_t(*slot)] = a[0];
        apply_focus();
    } else if (cmd == "focus") {
        auto slot = slot_of(a[0]);
        if (!slot) return skip_line(line, "hueco desconocido " + a[0]);
        // No command sets m_focus back to -1, so from the first valid focus line on exactly one
        // slot is highlighted, even if it holds no picture.
        m_focus = *slot;
        apply_focus();
    } else if (cmd == "screen_shake") {
        // The shake does not set m_wait, so the following lines run while the stage is still
        // moving.
        m_shake_left = kShakeSeconds;
    } else if (cmd == "fade_in") {
        // The box goes with the scene it belongs to and comes back with the next line.
        m_box->visible = false;
        // The target is the opacity of the black cover, so fade_in darkens the scene and fade_out
        // reveals it.
        start_fade(1);
    } else if (cmd == "fade_out") {
        start_fade(0);
    } else if (cmd == "play_bgm" || cmd == "play_sfx") {
        const bool music = cmd == "play_bgm";
        // Music loops under the scene; an effect plays once.
        auto s = m_content.sounds.count(a[0]) ? sound(a[0], music) : nullptr;
        if (!s) return skip_line(line, "sonido desconocido " + a[0]);
        AudioPlayer& p = music ? *m_music : *m_effect;
        p.set_stream(s);
        p.play(0);
        (music ? m_music_key : m_effect_key) = a[0];
    } else if (cmd == "stop_bgm" || cmd == "stop_sfx") {
        const bool music = cmd == "stop_bgm";
        (music ? *m_music : *m_effect).stop();
        (music ? m_music_key : m_effect_key).clear();
    }
}

void VnPlayer::say(const std::string& speaker, const std::string& text, std::size_t index)
{
    auto it = m_content.speakers.find(speaker);
    m_narration = speaker == kNone || it == m_content.speakers.end();
    m_speaker_name = m_narration ? std::string() : it->second;
    m_name->text = m_speaker_name;
    m_name_plate->visible = !m_narration;
    m_box->visible = true;
    m_text->text = text;
    m_text->color = m_narration ? kNarrationColor : kSpeechColor;
    m_line_length = utf8_length(text);
    m_typed = 0;
    m_idle = 0;
    m_text->visible_characters = 0;
    m_next_mark->visible = false;
    m_line_read = index < m_read_until;
    m_read_until = std::max(m_read_until, index + 1);
    m_wait = Wait::Line;
    m_log.push_back({m_speaker_name, text});
    // Once the log holds more than kBacklogLimit entries the oldest is dropped, so its size stays
    // at the limit.
    if (m_log.size() > kBacklogLimit) m_log.erase(m_log.begin());
    // Skipping stops at the first line not read yet.
    if (m_skip && !m_line_read) set_skip(false);
}

void VnPlayer::start_fade(float to)
{
    m_fade_from = m_cover->opacity;
    m_fade_to = to;
    m_fade_time = 0;
    // When the cover already has the wanted opacity nothing waits, and run() carries on with the
    // next line at once.
    if (m_fade_from == m_fade_to) return;
    m_wait = Wait::Fade;
}

void VnPlayer::apply_focus()
{
    // Positions are worked out from the slot centre and the scale each time, so repeated calls do
    // not drift. A 400 by 600 picture in focus in the middle slot becomes 412 by 618 and goes to x
    // 434, y 142; its feet stay at 760, as they are unscaled.
    for (int i = 0; i < kSlots; ++i) {
        Sprite* s = m_slots[std::size_t(i)];
        const bool lit = slot_highlighted(i);
        s->modulate = lit ? Color{} : kDimmed;
        s->scale = lit && m_focus == i ? Vec2{1.03f, 1.03f} : Vec2{1, 1};
        // Grown from its feet, so the picture does not lift off the ground.
        s->position.x = kSlotCenters[i] - s->drawn_size().x * s->scale.x / 2;
        s->position.y = kStage.y + 40 - s->drawn_size().y * s->scale.y;
    }
    // The speaker stands in front of the others.
    if (m_focus >= 0) {
        Sprite* front = m_slots[std::size_t(m_focus)];
        if (front->parent()) front->move_to_front();
    }
}

bool VnPlayer::slot_highlighted(int slot) const { return m_focus < 0 || m_focus == slot; }

// An empty text has length 0 and so counts as whole from the start.
bool VnPlayer::typing() const { return m_wait == Wait::Line && m_typed < double(m_line_length); }

const std::string& VnPlayer::line_text() const { return m_text->text; }

std::string VnPlayer::visible_text() const { return utf8_prefix(m_text->text, m_text->visible_characters); }

const std::string& VnPlayer::speaker_name() const { return m_speaker_name; }

float VnPlayer::cover_opacity() const { return m_cover->opacity; }

Vec2 VnPlayer::shake_offset() const { return m_stage->position; }

bool VnPlayer::backlog_shown() const { return m_log_panel->visible; }

bool VnPlayer::music_playing() const { return m_music->is_playing(); }

bool VnPlayer::effect_playing() const { return m_effect->is_playing(); }

// One press does one thing, in this order: close the backlog, complete a typing line, or leave a
// whole line. During a fade it does nothing.
void VnPlayer::advance()
{
    if (!m_started || m_finished) return;
    if (backlog_shown()) return show_backlog(false);
    if (m_wait != Wait::Line) return;
    if (typing()) {
        m_typed = m_line_length;
        // -1 lifts the limit on shown characters; process() uses the same value when typing ends
        // by itself.
        m_text->visible_characters = -1;
        m_next_mark->visible = true;
        return;
    }
    m_wait = Wait::None;
    run();
}

void VnPlayer::set_auto(bool on)
{
    m_auto = on;
    // The wait starts afresh, so a line that has been on screen for long does not vanish the
    // moment the mode is switched on.
    m_idle = 0;
    refresh_toggles();
}

void VnPlayer::set_skip(bool on)
{
    // Nothing read lies ahead of a line that is itself new.
    if (on && m_wait == Wait::Line && !m_line_read) on = false;
    m_skip = on;
    m_idle = 0;
    refresh_toggles();
}

void VnPlayer::refresh_toggles()
{
    // A mode that is on shows in the colour of a pressed toggle.
    constexpr Color kOn{196, 120, 40, 240};
    constexpr Color kOff{52, 58, 86, 235};
    m_auto_button->color_normal = m_auto ? kOn : kOff;
    m_skip_button->color_normal = m_skip ? kOn : kOff;
}

void VnPlayer::show_backlog(bool on)
{
    m_log_panel->visible = on;
    m_log_scroll = 0;
    if (on) {
        // Skipping ends when the log opens, while auto mode stays on and resumes its wait after
        // the log closes.
        m_skip = false;
        refresh_toggles();
        refresh_backlog();
    }
}

void VnPlayer::refresh_backlog()
{
    // The newest entry sits in the bottom row and unused rows stay blank at the top. With 2
    // entries, rows 4 and 5 show them; with 10 entries and a scroll of 2, the rows show entries 2
    // to 7. input() only scrolls up while older entries remain, which keeps the scroll within the
    // log.
    const std::size_t shown = std::min(kBacklogRows, m_log.size() - std::min(m_log_scroll, m_log.size()));
    const std::size_t last = m_log.size() - m_log_scroll;  // one past the newest shown
    for (std::size_t i = 0; i < kBacklogRows; ++i) {
        auto [who, what] = m_log_rows[i];
        const std::size_t rows_empty = kBacklogRows - shown;
        if (i < rows_empty) {
            who->text.clear();
            what->text.clear();
            continue;
        }
        const LogEntry& e = m_log[last - shown + (i - rows_empty)];
        who->text = e.speaker;
        what->text = e.text;
    }
}

void VnPlayer::stop_sounds()
{
    m_music->stop();
    m_effect->stop();
}

std::shared_ptr<AudioStream> VnPlayer::sound(const std::string& key, bool loop)
{
    // Looping is fixed when the stream is made, so one key used both as music and as effect needs
    // two cached streams.
    const std::string cache_key = (loop ? "loop:" : "once:") + key;
    if (auto it = m_streams.find(cache_key); it != m_streams.end()) return it->second;
    const std::string& path = m_content.sounds.at(key);
    std::shared_ptr<AudioStream> s;
    auto bytes = m_loader ? m_loader(path) : std::nullopt;
    std::string error = "no se encuentra";
    if (bytes) {
        // Any path that does not end in ".wav" is read as Ogg Vorbis.
        if (ends_with(path, ".wav")) s = AudioStream::from_wav(*bytes, loop, &error);
        else s = AudioStream::from_ogg_vorbis(std::move(*bytes), loop, &error);
    }
    if (!s) print_line("vn: no se pudo leer el sonido " + path + ": " + error);
    // A failed load is cached as null too, so the file is not tried again until the sounds are
    // replaced.
    m_streams[cache_key] = s;
    return s;
}

void VnPlayer::process(double dt)
{
    m_clock += dt;
    if (m_shake_left > 0) {
        m_shake_left = std::max(0.0, m_shake_left - dt);
        // The strength falls in a straight line from 14 to 0: halfway, with 0.225 s left, it is 7.
        // The sine and cosine run at different rates, so the two axes do not move in step.
        const float strength = float(m_shake_left / kShakeSeconds) * kShakeAmplitude;
        m_stage->position = {strength * float(std::sin(m_clock * 71.0)), strength * float(std::cos(m_clock * 53.0))};
    } else {
        m_stage->position = {};
    }
    // Stands after the shake, which therefore plays out even under the open log.
    if (backlog_shown()) return;

    if (m_wait == Wait::Fade) {
        // A fade takes 0.6 s, or 0.075 s while skipping.
        m_fade_time += dt * (m_skip ? kSkipFadeSpeed : 1.0);
        const double t = std::min(1.0, m_fade_time / kFadeSeconds);
        m_cover->opacity = m_fade_from + (m_fade_to - m_fade_from) * float(t);
        if (t >= 1.0) {
            m_wait = Wait::None;
            run();
        }
        return;
    }
    if (m_wait != Wait::Line) return;
    if (typing()) {
        // At 45 characters per second a frame of 0.1 s adds 4.5, of which 4 are shown; the
        // fraction stays in m_typed for the next frame. Skipping completes the line in one step.
        m_typed = m_skip ? double(m_line_length) : std::min(double(m_line_length), m_typed + dt * kCharsPerSecond);
        m_text->visible_characters = m_typed >= double(m_line_length) ? -1 : int(m_typed);
        m_next_mark->visible = !typing();
        return;
    }
    // Reached only once the line is whole, so the pauses below do not include the typing time.
    m_idle += dt;
    m_next_mark->visible = std::fmod(m_clock, 1.0) < 0.6;
    const bool skip_on = m_skip && m_line_read && m_idle >= kSkipLineSeconds;
    // A line of 50 characters stays for 1.2 + 50 * 0.02 = 2.2 s. Auto mode passes new lines as
    // well, whereas skipping needs m_line_read.
    const bool auto_on = m_auto && m_idle >= kAutoPause + kAutoPausePerChar * double(m_line_length);
    if (skip_on || auto_on) {
        m_wait = Wait::None;
        run();
    }
}

void VnPlayer::input(InputEvent& ev)
{
    if (!m_started || m_finished) return;
    if (backlog_shown()) {
        // The log takes every key and touch while it is open.
        if (ev.type == InputEvent::Type::Action && ev.pressed) {
            if (ev.action == "ui_up") {
                // Stops when the oldest entry is in the top row: with 8 entries the scroll reaches
                // 2 at most.
                if (m_log_scroll + kBacklogRows < m_log.size()) ++m_log_scroll;
                refresh_backlog();
            } else if (ev.action == "ui_down") {
                // Pressing down when the newest line is already at the bottom closes the log.
                if (m_log_scroll == 0) show_backlog(false);
                else --m_log_scroll, refresh_backlog();
            } else if (ev.action == "ui_accept" || ev.action == "ui_cancel") {
                show_backlog(false);
            }
            ev.handled = true;
        } else if (ev.type == InputEvent::Type::TouchDown) {
            show_backlog(false);
            ev.handled = true;
        }
        return;
    }
    if (ev.type == InputEvent::Type::TouchDown) {
        ev.handled = true;
        advance();
        return;
    }
    if (ev.type != InputEvent::Type::Action || !ev.pressed) return;
    // Actions not listed here return unhandled, leaving them for other nodes.
    if (ev.action == "ui_accept") advance();
    else if (ev.action == "ui_select") set_skip(!m_skip);
    else if (ev.action == "ui_right") set_auto(!m_auto);
    else if (ev.action == "ui_up") show_backlog(true);
    else return;
    ev.handled = true;
}

}  // namespace engine::vn
