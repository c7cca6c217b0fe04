// Performs every change of screen behind a black cover that fades in and out, with a loading
// label when a change takes long. `changing_scene` is true from the request until the cover is gone.
#pragma once

#include "engine/Node.hpp"

#include <functional>
#include <optional>
#include <string>

namespace engine {
class AnimationPlayer;
class ColorRect;
class Label;
class Timer;
}  // namespace engine

class SceneChanger : public engine::Node {
public:
    static constexpr double kPreFadeWait = 0.1;
    static constexpr double kFadeLength = 0.25;
    static constexpr double kLoadingWait = 0.8;

    // replace_screen swaps the current screen for the named one and returns a result code;
    // show_error shows that code when the swap fails. Both run at the end of the frame in which
    // the cover is fully in.
    SceneChanger(std::function<int(const std::string&)> replace_screen,
                 std::function<void(const std::string&)> show_error);

    // Returns at once; the change runs over the next frames. A request made while a change runs
    // is kept and carried out right after it (the latest request wins).
    void change_scene(const std::string& path);

    bool changing_scene = false;
    engine::Signal<> scene_changed;
    // The text of the loading label, asked for each time it shows (the language may have changed).
    std::function<std::string()> loading_text;

    engine::Label* loading_label() const { return m_loading; }
    engine::Node* cover() const;

private:
    void on_fade_finished(const std::string& name);

    std::function<int(const std::string&)> m_replace;
    std::function<void(const std::string&)> m_show_error;
    engine::ColorRect* m_cover;
    engine::Label* m_loading;
    engine::AnimationPlayer* m_anim;
    engine::Timer* m_wait;
    engine::Timer* m_loading_timer;
    std::string m_target;
    std::optional<std::string> m_queued;
    bool m_fading_out = false;
};
