// A chapter scene of the first story event: checks the chapter's event-point requirement, plays
// the chapter's script in the reader's language and, at its end, records the chapter as read,
// pays the reward of a first reading and returns to the chapter screen.
#pragma once

#include "screens/Screen.hpp"

namespace engine {
class Button;
struct InputEvent;
namespace vn {
class VnPlayer;
}
}  // namespace engine

class Chapter : public Screen {
public:
    static constexpr int kStory = 1;

    Chapter(Game& game, int chapter);

    void ready() override;
    void input(engine::InputEvent& event) override;

    int chapter() const { return m_chapter; }
    engine::vn::VnPlayer* player() const { return m_player; }
    // The entry check turned the reader away.
    bool refused() const { return m_refused; }
    // The script language chosen on entry ("en" or "es").
    const std::string& language() const { return m_language; }

    // Leaves for the chapter screen without recording anything.
    void leave();

private:
    void on_script_end();

    int m_chapter;
    engine::vn::VnPlayer* m_player = nullptr;
    engine::Button* m_exit = nullptr;
    std::string m_language;
    bool m_refused = false;
    bool m_leaving = false;
};
