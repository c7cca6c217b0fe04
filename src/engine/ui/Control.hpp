// The base of every interface control: a rectangle on the stage that can be hit by touches and can
// hold the keyboard and gamepad focus. The focused control moves the focus on the direction actions,
// to an explicit neighbour or else to the nearest control that way.
#pragma once

#include "engine/Node.hpp"

#include <string_view>

namespace engine {

enum class FocusDirection { Left, Up, Right, Down };

// The direction a menu action asks for, or false when it is not one of the four.
bool focus_direction_of(std::string_view action, FocusDirection& out);

class Control : public Node {
public:
    explicit Control(std::string name = {}, Vec2 size = {}) : Node(std::move(name)), size(size) {}

    // The rectangle runs from the node's position (its top-left) over `size`, in local units.
    Vec2 size;
    bool focusable = false;
    // A disabled control takes no input, loses the focus and shows its disabled look.
    bool disabled = false;
    // Explicit neighbours by direction (indexed by FocusDirection); an unset one is found by geometry.
    NodeRef<Control> focus_neighbor[4];

    // Nodes in this group bound the geometric focus search to their descendants (dialogs over a screen).
    static constexpr const char* kFocusScopeGroup = "ui_focus_scope";

    Signal<> focus_entered;
    Signal<> focus_exited;

    // Takes the focus when the control can hold it now; returns whether it holds it.
    bool grab_focus();
    void release_focus();
    bool has_focus() const;
    // Visible, enabled, focusable, in the tree and not stopped by the pause.
    bool can_take_focus() const;
    // Visible, enabled, in the tree: whether touches and actions reach its behaviour.
    bool is_interactive() const;

    void set_focus_neighbor(FocusDirection dir, Control* c) { focus_neighbor[int(dir)] = NodeRef<Control>(c); }
    // Where the focus goes from here in that direction, or nullptr.
    Control* find_focus_neighbor(FocusDirection dir) const;

    Rect local_rect() const { return {0, 0, size.x, size.y}; }
    // The axis-aligned bounds of the rectangle on the stage.
    Rect global_rect() const;
    Vec2 global_center() const;
    // Whether a stage point lies on the control and inside every clipping ancestor.
    bool has_point(Vec2 stage_pos) const;
    Vec2 to_local(Vec2 stage_pos) const;

    // Whether this control, holding the focus, keeps an event to itself even when others would
    // see it first (a text entry keeps the actions of the keys typed into it).
    virtual bool claims_event(const InputEvent& /*event*/) const { return false; }
    // Whether the focus owner of the tree claims the event; shortcuts and game handlers ask this.
    static bool focus_claims(const SceneTree* tree, const InputEvent& event);

    // Whether children outside the rectangle are cut away (for drawing and for touches).
    virtual bool clips_children() const { return false; }
    // Ends a touch press in progress without its effect (a scrolling list took the drag).
    virtual void cancel_press() {}

    void input(InputEvent& event) override;
    void process(double dt) override;
    void exiting_tree() override;

protected:
    // The control's own handling of an event; the focus moves afterwards if it stays unhandled.
    virtual void gui_input(InputEvent& /*event*/) {}
    virtual void focus_changed(bool /*focused*/) {}
    // A descendant control reports a touch it took (down or up) or that it took the focus.
    virtual void child_touch(Control& /*child*/, const InputEvent& /*event*/) {}
    virtual void child_focus_entered(Control& /*child*/) {}

    void notify_touch_to_ancestors(const InputEvent& event);

private:
    // Brings the signals in line with the tree's focus owner (which may be changed by others).
    void sync_focus();

    bool m_focus_flag = false;
};

}  // namespace engine
