// A one-line UTF-8 text entry. Typed text (Text events) goes in at the caret, which moves by whole
// code points. While it has the focus it keeps the keys it uses, and the actions they raise, to
// itself, so typing a letter never fires a lane or menu action elsewhere.
#pragma once

#include "engine/Renderer.hpp"
#include "engine/ui/Control.hpp"
#include "engine/ui/UiDraw.hpp"

#include <string>
#include <string_view>

namespace engine {

class LineEdit : public Control {
public:
    explicit LineEdit(std::string name = {}, Vec2 size = {360, 52});

    // The longest text held whatever max_length says, so a flood of typed input stays bounded.
    static constexpr int kHardMaxLength = 4096;

    std::string placeholder;
    // In code points; 0 or less: only the hard limit.
    int max_length = 0;

    int font_size = 24;
    Color font_color{240, 240, 248, 255};
    Color placeholder_color{140, 140, 156, 255};
    Color background_color{24, 26, 38, 240};
    Color border_color{96, 100, 130, 255};
    Color color_focus = kFocusColor;
    Color caret_color{255, 255, 255, 255};
    TexturePtr texture_normal, texture_focus;
    int nine_slice_margin = 12;
    float padding = 12;
    float corner_radius = 8;

    const std::string& text() const { return m_text; }
    // Replaces the text (cleaned and cut to max_length) without raising text_changed; the caret goes to the end.
    void set_text(std::string_view text);
    // Inserts at the caret as typing does, raising text_changed when something went in.
    void insert_text(std::string_view text);
    void delete_backward();
    void delete_forward();
    void clear();

    // The caret, as a count of code points before it.
    int caret() const;
    std::size_t caret_byte() const { return m_caret; }
    void set_caret(int code_points);
    void move_caret_left();
    void move_caret_right();

    // Whether this entry asked the system for text input (it does while focused).
    bool text_input_requested() const { return m_text_input; }

    Signal<const std::string&> text_changed;
    Signal<const std::string&> text_submitted;

    bool claims_event(const InputEvent& event) const override;
    void cancel_press() override;
    void process(double dt) override;
    void draw(Renderer& r, const Transform2D& xf, float opacity) const override;

protected:
    void gui_input(InputEvent& event) override;
    void focus_changed(bool focused) override;

private:
    int limit() const;
    void edited();
    bool handle_key(const InputEvent& ev);
    bool from_used_key(const InputEvent& ev) const;

    std::string m_text;
    std::size_t m_caret = 0;  // byte offset, always on a code point boundary
    double m_blink = 0;
    bool m_text_input = false;
    int m_touch_finger = -1;
    // The last key event: actions raised by a key this entry used carry the same time stamp.
    double m_last_key_time = -1;
    bool m_last_key_used = false;
};

}  // namespace engine
