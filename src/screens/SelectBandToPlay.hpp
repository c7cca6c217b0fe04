// Band choice before a live: one of the first five bands, the drinks and passes left, and Start,
// which spends a live pass (switching skills on) and opens the live stage.
#pragma once

#include "screens/Screen.hpp"

#include <array>
#include <memory>
#include <vector>

namespace engine {
class Button;
class ButtonGroup;
class Label;
}  // namespace engine
class element_BandMemberDetails;
class element_ScreenTitle;
class BeforeSelectSong;
class HowPlay;

class SelectBandToPlay : public Screen {
public:
    explicit SelectBandToPlay(Game& game);

    void ready() override;
    void input(engine::InputEvent& event) override;

    void select_band(int idx);
    void start();
    void back();

    const std::vector<int>& complete_bands() const { return m_complete; }
    bool start_enabled() const;
    bool band_button_enabled(int idx) const;
    element_BandMemberDetails* details() const { return m_details; }
    std::string drinks_text() const;
    std::string passes_text() const;
    // The notice that the live will play without skills, shown while no live pass is left.
    bool no_pass_notice_shown() const;
    const std::string& no_pass_notice() const;

private:
    std::vector<int> m_complete;
    std::array<engine::Button*, 5> m_bands{};
    std::shared_ptr<engine::ButtonGroup> m_group;
    element_BandMemberDetails* m_details = nullptr;
    engine::Label* m_drinks = nullptr;
    engine::Label* m_passes = nullptr;
    engine::Label* m_no_pass = nullptr;
    engine::Button* m_start = nullptr;
    element_ScreenTitle* m_title = nullptr;
    BeforeSelectSong* m_tuto_band = nullptr;
    HowPlay* m_tuto_play = nullptr;
    bool m_leaving = false;
};
