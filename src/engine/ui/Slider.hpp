// A horizontal slider: dragged by touch, stepped by "ui_left"/"ui_right" while focused.
#pragma once

#include "engine/Renderer.hpp"
#include "engine/ui/Control.hpp"
#include "engine/ui/UiDraw.hpp"

namespace engine {

class Slider : public Control {
public:
    explicit Slider(std::string name = {}, Vec2 size = {320, 40});

    double min_value = 0;
    double max_value = 100;
    // Values snap to min_value + k * step; 0 leaves them continuous.
    double step = 1;
    // The move of one "ui_left"/"ui_right" press; 0 uses the step (or a twentieth of the range).
    double keyboard_step = 0;

    TexturePtr track_texture, fill_texture, grabber_texture;
    int nine_slice_margin = 8;
    Color track_color{40, 42, 60, 255};
    Color fill_color{110, 160, 255, 255};
    Color grabber_color{240, 240, 248, 255};
    Color color_focus = kFocusColor;
    float track_height = 10;
    float grabber_radius = 14;

    // Always inside the range, even after the range changed.
    double value() const { return snapped(m_value); }
    // Clamps to the range and snaps to the step; raises value_changed only when the value moves.
    void set_value(double v);
    // Where the value sits in the range, 0 to 1.
    double ratio() const;
    bool is_dragging() const { return m_drag_finger >= 0; }

    Signal<double> value_changed;
    Signal<> drag_ended;

    void cancel_press() override;
    void draw(Renderer& r, const Transform2D& xf, float opacity) const override;

protected:
    void gui_input(InputEvent& event) override;

private:
    double snapped(double v) const;
    double value_at(Vec2 stage_pos) const;

    double m_value = 0;
    int m_drag_finger = -1;
};

}  // namespace engine
