// One-shot or repeating countdown node; pauses with the tree or on its own.
#pragma once

#include "engine/Node.hpp"

namespace engine {

class Timer : public Node {
public:
    explicit Timer(std::string name = {}, double wait_time = 1.0, bool one_shot = true)
        : Node(std::move(name)), wait_time(wait_time), one_shot(one_shot)
    {}

    double wait_time;
    bool one_shot;
    bool autostart = false;
    bool paused = false;

    // Starts (or restarts) the countdown; a positive argument replaces wait_time first.
    void start(double time = -1);
    void stop();
    bool is_stopped() const { return m_time_left <= 0 && !m_running; }
    double time_left() const { return m_running ? m_time_left : 0; }

    Signal<> timeout;

    void ready() override;
    void process(double dt) override;

private:
    double m_time_left = 0;
    bool m_running = false;
};

}  // namespace engine
