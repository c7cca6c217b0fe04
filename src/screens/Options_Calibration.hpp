// The audio offset calibration: a steady click track plays through the live's music bus and the
// player taps along with a lane key or a touch on the marker. After enough taps the offset is the
// median of the tap errors, shown with their spread, and the player may apply it to the lives.
#pragma once

#include "screens/Screen.hpp"
#include "scripts/AudioOffset.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class AudioPlayer;
class Button;
class Label;
class Node;
class Sprite;
}  // namespace engine

class Options_Calibration : public Screen {
public:
    static constexpr double kBpm = 100;
    static constexpr int kBeats = 40;
    static constexpr double kLeadIn = 1.0;
    // A spread of the taps above this many milliseconds is called uneven.
    static constexpr double kUnevenMs = 40;

    explicit Options_Calibration(Game& game);
    ~Options_Calibration() override;

    void ready() override;
    void process(double dt) override;
    void input(engine::InputEvent& event) override;

    // Starts the clicks from the beginning, forgetting earlier taps.
    void start();
    // A tap at `time` on the app clock.
    void tap(double time);
    // Writes the measured offset to the settings.
    void apply();
    void go_back();

    bool running() const;
    // Seconds into the click track heard now.
    double track_position() const;
    const std::vector<double>& errors_ms() const { return m_errors; }
    const std::optional<audio_offset::TapStats>& result() const { return m_result; }
    engine::Button* apply_button() const { return m_apply; }
    engine::Button* start_button() const { return m_start; }
    const std::string& result_text() const;
    const std::string& current_text() const;
    static double period() { return 60.0 / kBpm; }

private:
    void show_result();
    void show_current();
    // Seconds into the click track heard at `time` on the app clock.
    double position_at(double time) const;

    std::unique_ptr<engine::AudioPlayer> m_player;
    std::vector<double> m_errors;
    std::optional<audio_offset::TapStats> m_result;
    bool m_leaving = false;
    bool m_was_running = false;
    engine::Sprite* m_marker = nullptr;
    engine::Node* m_ticks = nullptr;
    engine::Label* m_taps = nullptr;
    engine::Label* m_uneven = nullptr;
    engine::Label* m_result_label = nullptr;
    engine::Label* m_current = nullptr;
    engine::Button* m_start = nullptr;
    engine::Button* m_apply = nullptr;
};
