// A node that sees input before the nodes drawn under it (input goes to the last child first):
// a screen or panel adds it last to take its own keys ahead of its controls. The hook returns
// whether it used the event, which then reaches nothing else.
#pragma once

#include "engine/Input.hpp"
#include "engine/Node.hpp"

#include <functional>
#include <utility>

namespace engine {

class InputHook : public Node {
public:
    explicit InputHook(std::function<bool(InputEvent&)> hook, std::string name = "InputHook")
        : Node(std::move(name)), m_hook(std::move(hook))
    {}
    void input(InputEvent& ev) override
    {
        if (m_hook(ev)) ev.handled = true;
    }

private:
    std::function<bool(InputEvent&)> m_hook;
};

}  // namespace engine
