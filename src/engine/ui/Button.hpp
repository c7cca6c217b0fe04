// A push or toggle button with picture looks (nine-slice) or a drawn fallback, a centred text and an
// optional icon. It reacts to touch (press inside, release inside), to "ui_accept" while focused and
// to an optional shortcut action anywhere. Sounds are left to whoever listens to its signals.
//
// Its states read apart at a glance: held down it sinks into the dark pressed look; selected (the
// toggled-on member of a group, such as the chosen difficulty) it lights up in the pale selected
// look with dark text; focused (keyboard or gamepad) it wears a bright ring that stands clear of
// its edge, over whichever look it has. A selected button that is disabled keeps a mark of its
// selection.
#pragma once

#include "engine/Renderer.hpp"
#include "engine/TextFit.hpp"
#include "engine/ui/Control.hpp"
#include "engine/ui/UiDraw.hpp"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class Button;

// The body a button shows; the focus ring is drawn over any of them.
enum class ButtonLook { Normal, Pressed, Selected, Disabled };

// Radio behaviour: at most one button of the group is pressed; pressing one releases the others.
class ButtonGroup {
public:
    Button* pressed_button() const;
    std::vector<Button*> buttons() const;
    // Raised when a button of the group becomes the pressed one.
    Signal<Button*> selection_changed;

private:
    friend class Button;
    void join(Button* b);
    void leave(Button* b);
    void release_others(Button* keep);
    std::vector<NodeRef<Button>> m_buttons;
};

class Button : public Control {
public:
    explicit Button(std::string name = {}, std::string text = {}, Vec2 size = {220, 56});
    ~Button() override;

    // Looks: drawn as nine-slice panels; a missing one falls back to a rounded rectangle.
    TexturePtr texture_normal, texture_pressed, texture_selected, texture_disabled;
    int nine_slice_margin = 16;
    Color modulate{};
    Color color_normal{52, 58, 86, 235};
    Color color_pressed{28, 30, 48, 250};
    Color color_selected{236, 232, 250, 255};
    Color color_disabled{44, 44, 52, 200};
    // The mark of a selected button that is disabled, an inner border.
    Color color_selection_mark{194, 31, 116, 255};
    float corner_radius = 12;
    // The ring around the focused button: clear of the edge by the gap, so it never hides the look.
    Color color_focus = kFocusColor;
    bool show_focus_ring = true;
    float focus_ring_gap = 2;
    float focus_ring_width = 4;
    // A soft halo outside the ring, so it shows on light and busy backgrounds alike.
    float focus_ring_halo = 4;
    // Off for toggles that show their state otherwise (a check box's tick).
    bool toggle_shows_selected = true;

    std::string text;  // UTF-8
    int font_size = 24;
    // A caption too wide for the button is drawn smaller down to this size (0: two thirds of
    // font_size, never below 12), then cut with an ellipsis; it keeps `caption_padding` from the edges.
    int min_font_size = 0;
    float caption_padding = 8;
    bool bold = false;
    Color font_color{240, 240, 248, 255};
    Color font_color_selected{58, 16, 48, 255};
    Color font_color_disabled{130, 130, 142, 255};
    TexturePtr icon;
    Vec2 icon_size;  // zero: the icon's own size
    float icon_gap = 10;

    // Raises `pressed` when the touch goes down instead of when it comes up.
    bool action_mode_press = false;
    bool toggle_mode = false;
    // An action that presses the button from anywhere, focused or not (a back button on "ui_cancel").
    std::string shortcut_action;

    Signal<> pressed;
    Signal<> button_down;
    Signal<> button_up;
    Signal<bool> toggled;

    bool button_pressed() const { return m_button_pressed; }
    // Changes the toggle state (toggle buttons only), raising `toggled` when it changes.
    void set_button_pressed(bool on);
    void set_button_group(std::shared_ptr<ButtonGroup> group);
    const std::shared_ptr<ButtonGroup>& button_group() const { return m_group; }
    // Held down now by a touch inside it or by "ui_accept".
    bool is_held() const { return (m_touch_finger >= 0 && m_touch_inside) || m_accept_held; }
    // The toggled-on member of its group (or a toggle that is on).
    bool is_selected() const { return toggle_mode && m_button_pressed; }
    // Held beats selected, which beats normal; a disabled button shows only that it is disabled
    // (and, when selected, its selection mark).
    ButtonLook look() const;
    bool shows_focus_ring() const { return show_focus_ring && has_focus() && !disabled; }

    void cancel_press() override;
    void draw(Renderer& r, const Transform2D& xf, float opacity) const override;

    // Where the caption may go, where its text is drawn (both in local units) and the text as drawn.
    struct CaptionLayout {
        Rect box;
        Rect text_rect;
        const FittedText* fitted = nullptr;
    };
    CaptionLayout caption_layout(Renderer& r) const;

protected:
    void gui_input(InputEvent& event) override;
    void focus_changed(bool focused) override;
    // The panel (look and focus ring), and the icon with the text in the caption area.
    void draw_frame(Renderer& r, const Transform2D& xf, float opacity) const;
    void draw_caption(Renderer& r, const Transform2D& xf, float opacity) const;
    // The room for the icon and the text, and whether they are centred in it.
    virtual Rect caption_area() const { return local_rect(); }
    virtual bool caption_centred() const { return true; }

private:
    void activate();
    void end_touch_hold();

    std::shared_ptr<ButtonGroup> m_group;
    bool m_button_pressed = false;
    int m_touch_finger = -1;
    bool m_touch_inside = false;
    bool m_accept_held = false;
    struct CaptionKey {
        std::string text;
        int font_size = 0, min_font_size = 0;
        float width = 0;
        bool bold = false;
        bool operator==(const CaptionKey&) const = default;
    };
    mutable CaptionKey m_caption_key;
    mutable FittedText m_caption;
    mutable bool m_caption_valid = false;
};

}  // namespace engine
