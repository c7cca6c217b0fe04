// The visual-novel scene player: runs a script of command lines over a background, three character
// slots and a text box that types each line out. The reader advances with accept, a click or a
// touch (a press while a line still types shows it whole first), can let the lines advance by
// themselves, skip through lines already read and look back over the lines shown so far. A line
// that names an unknown command, picture or sound, or has the wrong number of arguments, is
// skipped with a console line. The end of the script is reported once.
#pragma once

#include "engine/Node.hpp"
#include "engine/Renderer.hpp"
#include "engine/vn/VnScript.hpp"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class AudioPlayer;
class AudioStream;
class Button;
class ColorRect;
class Label;
class Mixer;
class NinePatch;
class Sprite;
struct InputEvent;
}  // namespace engine

namespace engine::vn {

// What the player's own buttons say; the host gives them in the reader's language.
struct Captions {
    std::string auto_mode = "Auto";
    std::string skip = "Skip";
    std::string backlog = "Log";
    std::string backlog_title = "Log";
};

class VnPlayer : public Node {
public:
    using Loader = std::function<std::optional<std::vector<std::uint8_t>>(const std::string&)>;

    static constexpr int kSlots = 3;
    static constexpr double kCharsPerSecond = 45;
    static constexpr double kFadeSeconds = 0.6;
    static constexpr double kShakeSeconds = 0.45;
    static constexpr float kShakeAmplitude = 14;
    // Auto mode waits this long after a line is whole, plus a little per character.
    static constexpr double kAutoPause = 1.2;
    static constexpr double kAutoPausePerChar = 0.02;
    // Skipping shows each line already read this long, and fades this many times faster.
    static constexpr double kSkipLineSeconds = 0.05;
    static constexpr double kSkipFadeSpeed = 8;
    static constexpr std::size_t kBacklogRows = 6;
    static constexpr std::size_t kBacklogLimit = 500;

    // Pictures come from the renderer, sounds from `loader`; music and effects play on the named buses.
    VnPlayer(Renderer& renderer, Mixer& mixer, Loader loader, std::string music_bus = "Music",
             std::string effects_bus = "Effects", Captions captions = {});
    ~VnPlayer() override;

    void set_speakers(std::map<std::string, std::string> speakers) { m_content.speakers = std::move(speakers); }
    void set_images(std::map<std::string, Image> images) { m_content.images = std::move(images); }
    void set_sounds(std::map<std::string, std::string> sounds);
    void set_script(std::vector<Line> script) { m_content.script = std::move(script); }
    void set_content(Content content);
    // Script lines before `line` count as read, so skipping runs through them.
    void set_read_until(std::size_t line) { m_read_until = line; }
    // Looks of the text box and name plate (nine-slice pictures); none: plain panels.
    void set_box_texture(TexturePtr box, TexturePtr name_plate = nullptr);

    // Runs the script from its first line. False (and nothing happens) without a script or when
    // already started.
    bool start();
    // The reader's press: shows a typing line whole, or goes on to the next line.
    void advance();
    void set_auto(bool on);
    void set_skip(bool on);
    void show_backlog(bool on);
    // Stops the music and effects the script started.
    void stop_sounds();

    // Raised once, when the last line of the script has run.
    Signal<> script_finished;

    // What the reader sees and hears now; read by tests and the host.
    bool started() const { return m_started; }
    bool finished() const { return m_finished; }
    std::size_t position() const { return m_pc; }
    bool waiting_for_reader() const { return m_wait == Wait::Line && !typing(); }
    bool typing() const;
    bool fading() const { return m_wait == Wait::Fade; }
    const std::string& line_text() const;
    std::string visible_text() const;
    // Empty for narration.
    const std::string& speaker_name() const;
    bool narration() const { return m_narration; }
    const std::string& background_key() const { return m_background_key; }
    const std::string& slot_key(int slot) const { return m_slot_keys[std::size_t(slot)]; }
    int focused_slot() const { return m_focus; }
    bool slot_highlighted(int slot) const;
    float cover_opacity() const;
    bool shaking() const { return m_shake_left > 0; }
    Vec2 shake_offset() const;
    bool auto_mode() const { return m_auto; }
    bool skipping() const { return m_skip; }
    bool backlog_shown() const;
    struct LogEntry {
        std::string speaker;  // empty for narration
        std::string text;
    };
    const std::vector<LogEntry>& backlog() const { return m_log; }
    const std::string& music_key() const { return m_music_key; }
    bool music_playing() const;
    const std::string& effect_key() const { return m_effect_key; }
    bool effect_playing() const;

    void process(double dt) override;
    void input(InputEvent& event) override;

private:
    enum class Wait { None, Line, Fade };

    void run();
    void execute(const Line& line, std::size_t index);
    void skip_line(const Line& line, const std::string& why) const;
    void say(const std::string& speaker, const std::string& text, std::size_t index);
    void start_fade(float to);
    void apply_focus();
    void refresh_backlog();
    void refresh_toggles();
    std::shared_ptr<AudioStream> sound(const std::string& key, bool loop);
    std::optional<int> slot_of(const std::string& name) const;

    Renderer& m_renderer;
    Mixer& m_mixer;
    Loader m_loader;
    Captions m_captions;
    Content m_content;
    std::map<std::string, std::shared_ptr<AudioStream>> m_streams;  // by "loop:" or "once:" and key
    std::unique_ptr<AudioPlayer> m_music;
    std::unique_ptr<AudioPlayer> m_effect;

    Node* m_stage = nullptr;
    Sprite* m_background = nullptr;
    std::array<Sprite*, kSlots> m_slots{};
    NinePatch* m_box = nullptr;
    NinePatch* m_name_plate = nullptr;
    Label* m_name = nullptr;
    Label* m_text = nullptr;
    Label* m_next_mark = nullptr;
    ColorRect* m_cover = nullptr;
    Button* m_auto_button = nullptr;
    Button* m_skip_button = nullptr;
    Button* m_log_button = nullptr;
    Node* m_log_panel = nullptr;
    std::vector<std::pair<Label*, Label*>> m_log_rows;

    std::size_t m_pc = 0;
    bool m_started = false;
    bool m_finished = false;
    Wait m_wait = Wait::None;
    std::size_t m_read_until = 0;
    bool m_line_read = false;
    int m_line_length = 0;
    double m_typed = 0;
    double m_idle = 0;
    bool m_narration = true;
    std::string m_speaker_name;
    float m_fade_from = 0, m_fade_to = 0;
    double m_fade_time = 0;
    double m_shake_left = 0;
    double m_clock = 0;
    bool m_auto = false;
    bool m_skip = false;
    std::string m_background_key;
    std::array<std::string, kSlots> m_slot_keys;
    int m_focus = -1;
    std::vector<LogEntry> m_log;
    std::size_t m_log_scroll = 0;  // entries hidden below the newest shown
    std::string m_music_key;
    std::string m_effect_key;
};

}  // namespace engine::vn
