// The picture of the key or gamepad button that triggers an action, drawn for the controls layout
// the player chose. Hidden on Android and with the layout "hidden".
#pragma once

#include "engine/Node.hpp"

#include <string>

namespace engine {
class AnimationPlayer;
class Input;
class Label;
class Sprite;
}  // namespace engine
class Game;

class element_btn_icon : public engine::Node {
public:
    element_btn_icon(Game& game, std::string action, std::string name = "element_btn_icon");

    std::string action;
    std::string scheme = "key";
    bool show_bg = true;
    bool show_pressed_anim = true;

    // Redraws the icon for the current layout setting, from `action`.
    void refresh();
    const std::string& shown_name() const { return m_shown; }
    // What the plate reads: on the keyboard, the key's name in the player's language.
    const std::string& caption() const { return m_caption; }
    bool picture_shown() const;
    bool big_label_shown() const;
    bool small_label_shown() const;
    bool plate_shown() const;
    bool press_anim_playing() const;

    // The name shown for an action in a scheme ("play", "xbox", "key"). Given the input, the
    // keyboard names of the lanes are the keys bound to them now.
    static std::string shown_name_for(const std::string& action, const std::string& scheme,
                                      const engine::Input* input = nullptr);
    // Whether a just-pressed action plays the press animation of an icon showing `shown`.
    static bool press_matches(const std::string& just_pressed_action, const std::string& shown);

    void ready() override;
    void input(engine::InputEvent& event) override;

private:
    std::string caption_for(const std::string& shown) const;

    Game& m_game;
    std::string m_shown;
    std::string m_caption;
    engine::Sprite* m_plate;
    engine::Sprite* m_picture;
    engine::Label* m_big;
    engine::Label* m_small;
    engine::Node* m_body;
    engine::AnimationPlayer* m_anim;
};
