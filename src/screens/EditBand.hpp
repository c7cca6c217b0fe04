// The band editor: the player fills the six slots of each band from the album, one card per
// member, and leaves only with a complete selected band, which is saved then.
#pragma once

#include "screens/Screen.hpp"

#include <array>
#include <memory>

namespace engine {
class AnimationPlayer;
class Button;
class ButtonGroup;
class Label;
}  // namespace engine
class ChibiOnStage;
class element_BandMemberDetails;
class element_CardsViewer;
class element_ScreenTitle;

class EditBand : public Screen {
public:
    // The editor offers the bands that the band choice before a live can take.
    static constexpr int kBandsOffered = 5;

    explicit EditBand(Game& game);

    void ready() override;

    void change_band(int num);
    void refresh_slots();
    void press_slot(int k);
    void reset();
    void show_band_info();
    void hide_band_info();
    void back();

    engine::Button* band_button(int idx) const { return m_bands[std::size_t(idx)]; }
    engine::Button* slot_button(int slot) const { return m_slots[std::size_t(slot)]; }
    engine::Button* reset_button() const { return m_reset; }
    engine::Button* info_button() const { return m_info; }
    ChibiOnStage* figure(int slot) const { return m_figures[std::size_t(slot)]; }
    element_CardsViewer* viewer() const { return m_viewer; }
    element_BandMemberDetails* details() const { return m_details; }
    bool band_info_shown() const;

private:
    void on_viewer_result(const std::string& result);

    std::array<engine::Button*, kBandsOffered> m_bands{};
    std::shared_ptr<engine::ButtonGroup> m_group;
    std::array<engine::Button*, 6> m_slots{};
    std::array<engine::Label*, 6> m_empty_words{};
    std::array<ChibiOnStage*, 6> m_figures{};
    engine::Button* m_reset = nullptr;
    engine::Button* m_info = nullptr;
    engine::Node* m_info_root = nullptr;
    engine::Node* m_info_panel = nullptr;
    engine::Button* m_info_close = nullptr;
    engine::AnimationPlayer* m_info_anim = nullptr;
    element_BandMemberDetails* m_details = nullptr;
    element_CardsViewer* m_viewer = nullptr;
    element_ScreenTitle* m_title = nullptr;
    bool m_info_closing = false;
    bool m_leaving = false;
};
