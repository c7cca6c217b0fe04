// The first screen of a run: the maker's logo, then the engine's, then the welcome view with the
// game's logo, the version and the start button, which leads to the save check.
#pragma once

#include "screens/Screen.hpp"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>

namespace engine {
class AnimationPlayer;
class AudioPlayer;
class Button;
class Label;
}  // namespace engine

class SplashScreen : public Screen {
public:
    static constexpr double kLogoLength = 2.4;
    static constexpr double kFinalLength = 1.2;

    explicit SplashScreen(Game& game);
    ~SplashScreen() override;

    void ready() override;
    void input(engine::InputEvent& event) override;

    // The start button: the cue, then the save check. Only the first press counts.
    void start();

    // "[1, 0, 0]" for the version list [1, 0, 0].
    static std::string version_list_text(const nlohmann::json& version);

    const std::string& version_text() const;
    bool animation_playing() const;
    const std::string& current_animation() const;
    bool started() const { return m_started; }
    bool audio_playing() const;
    engine::Button* start_button() const { return m_start; }

private:
    void build_layout();
    void build_animations();
    void on_animation_finished(const std::string& name);

    engine::AnimationPlayer* m_anim = nullptr;
    engine::Node* m_maker = nullptr;
    engine::Node* m_engine = nullptr;
    engine::Node* m_welcome = nullptr;
    engine::Node* m_logo = nullptr;
    engine::Node* m_start_row = nullptr;
    engine::Button* m_start = nullptr;
    engine::Label* m_version = nullptr;
    std::unique_ptr<engine::AudioPlayer> m_crowd;
    std::unique_ptr<engine::AudioPlayer> m_riff;
    bool m_watch_accept = true;
    bool m_started = false;
};
