// Owns the root node and runs one frame of the node tree in a fixed order.
#pragma once

#include "engine/Node.hpp"
#include "engine/Signal.hpp"

#include <functional>
#include <memory>
#include <vector>

namespace engine {

class Area;
class Renderer;
struct InputEvent;

class SceneTree {
public:
    SceneTree();
    ~SceneTree();

    Node* root() const { return m_root.get(); }

    bool paused() const { return m_paused; }
    void set_paused(bool paused) { m_paused = paused; }

    // The tree's part of App::step_frame, in the same order, for a tree run without an app (there is
    // nothing to draw): frame_started, the input events in arrival order, process, zone overlap
    // events, deferred frees, then a waiting change of scene.
    void frame(double dt, std::vector<InputEvent>& events);
    void start_frame(double dt) { frame_started.emit(dt); }
    void dispatch_input(InputEvent& event);
    void process(double dt);
    void update_areas();
    void flush_deletions();

    // A change of scene (the current screen swapped for another) asked for during a frame waits
    // for the frame's end, after drawing, so no walk of the tree meets the old screen freed under
    // it. A second request before then replaces the first.
    void change_scene_at_frame_end(std::function<void()> change) { m_scene_change = std::move(change); }
    bool scene_change_pending() const { return static_cast<bool>(m_scene_change); }
    // The frame's last step. A change asked for while this one runs waits for the next frame's end.
    void apply_scene_change();

    void draw(Renderer& r) const;

    std::vector<Node*> nodes_in_group(const std::string& group) const;

    // Raised at the start of each frame before input, with the frame's dt.
    Signal<double> frame_started;

    // The control that has keyboard and gamepad focus, if any.
    Node* focus_owner() const { return m_focus.get(); }
    void set_focus_owner(Node* node) { m_focus = NodeRef<Node>(node); }

    // Time of the frame being processed, on the app clock (seconds).
    double frame_time() const { return m_frame_time; }
    void set_frame_time(double t) { m_frame_time = t; }

private:
    friend class Node;
    friend class Area;
    void queue_delete(Node* node);
    void forget(Node* node);
    void register_area(Area* area);

    std::unique_ptr<Node> m_root;
    bool m_paused = false;
    double m_frame_time = 0;
    std::vector<NodeRef<Node>> m_delete_queue;
    std::function<void()> m_scene_change;
    std::vector<Area*> m_areas;
    NodeRef<Node> m_focus;
};

}  // namespace engine
