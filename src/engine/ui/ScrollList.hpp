// A vertical list of controls that scrolls by dragging anywhere over it, its buttons included: a
// drag past a few units cancels the press of the button it started on, so dragging never clicks.
// It keeps the focused item in view and cuts its items off at its edges.
//
// Items go under content() (add_item does that); the list moves content() to scroll. The list's
// last child restores the clip after the items are drawn, so nodes added straight to the list
// (after it) are drawn unclipped.
#pragma once

#include "engine/Renderer.hpp"
#include "engine/ui/Control.hpp"
#include "engine/ui/UiDraw.hpp"

namespace engine {

class ScrollList : public Control {
public:
    explicit ScrollList(std::string name = {}, Vec2 size = {480, 400});

    // How far (stage units) a touch moves before it becomes a drag of the list.
    float drag_threshold = 10;
    // Space kept above and below an item scrolled into view by the focus.
    float focus_margin = 8;
    // Room between the list's edges and the items it stacks, so a focused item's ring is not cut off.
    float padding = 0;
    Color background{0, 0, 0, 0};
    TexturePtr background_texture;
    int nine_slice_margin = 16;

    Node* content() const { return m_content; }
    template <class T, class... Args>
    T* add_item(Args&&... args)
    {
        return m_content->add<T>(std::forward<Args>(args)...);
    }
    // Places the items one under another from the top, `spacing` apart, inside the padding.
    void stack_items(float spacing = 8);

    // The bottom of the lowest visible item in content coordinates.
    float content_height() const;
    float max_scroll() const;
    float scroll_offset() const { return m_scroll; }
    // Scrolls so that content y sits at the top edge (clamped to the content).
    void scroll_to(float y);
    void scroll_by(float dy) { scroll_to(m_scroll + dy); }
    // Scrolls the least needed to show a descendant control whole.
    void ensure_visible(const Control& item);
    bool is_dragging() const { return m_dragging; }

    Signal<float> scrolled;

    bool clips_children() const override { return true; }
    void process(double dt) override;
    void draw(Renderer& r, const Transform2D& xf, float opacity) const override;
    // Called once the items are drawn.
    void end_clip(Renderer& r) const;

protected:
    void gui_input(InputEvent& event) override;
    void child_touch(Control& child, const InputEvent& event) override;
    void child_focus_entered(Control& child) override;

private:
    void begin_track(const InputEvent& ev, Control* child);
    void track_move(const InputEvent& ev);
    void end_track();

    Node* m_content = nullptr;
    float m_scroll = 0;
    int m_finger = -1;
    Vec2 m_start_stage, m_start_local;
    float m_start_scroll = 0;
    bool m_dragging = false;
    NodeRef<Control> m_press_child;
    mutable ClipState m_clip;
};

}  // namespace engine
