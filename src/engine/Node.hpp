// The node tree: every screen and element of the game is a node with children, a place on the
// stage, and ready/process/input/draw callbacks driven by the SceneTree.
#pragma once

#include "engine/Math.hpp"
#include "engine/Signal.hpp"

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Renderer;
class SceneTree;
struct InputEvent;

enum class ProcessMode {
    Inherit,   // as the parent (the root counts as Pausable)
    Pausable,  // stops while the tree is paused
    Always,    // keeps running while the tree is paused
    Disabled,  // never processed nor given input
};

class Node : public Lifetime {
public:
    explicit Node(std::string name = {});
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    template <class T, class... Args>
    T* add(Args&&... args)
    {
        return static_cast<T*>(add_child(std::make_unique<T>(std::forward<Args>(args)...)));
    }
    Node* add_child(std::unique_ptr<Node> child);
    // Detaches a child and hands it back; the caller decides its fate.
    std::unique_ptr<Node> remove_child(Node* child);
    // Frees the node at the end of the current frame (safe from inside its own callbacks).
    void queue_free();
    bool is_queued_for_deletion() const { return m_queued_free; }
    // Moves the node to the end of its parent's children, so it draws above its siblings.
    void move_to_front();

    Node* parent() const { return m_parent; }
    const std::vector<std::unique_ptr<Node>>& children() const { return m_children; }
    // Finds a descendant by a path of names separated by "/".
    Node* find(std::string_view path) const;
    template <class T>
    T* find_as(std::string_view path) const
    {
        return dynamic_cast<T*>(find(path));
    }

    const std::string& name() const { return m_name; }
    void set_name(std::string name) { m_name = std::move(name); }

    SceneTree* tree() const { return m_tree; }
    bool is_inside_tree() const { return m_tree != nullptr; }

    void add_to_group(const std::string& group) { m_groups.insert(group); }
    void remove_from_group(const std::string& group) { m_groups.erase(group); }
    bool is_in_group(const std::string& group) const { return m_groups.count(group) != 0; }

    // Place on the stage, relative to the parent.
    Vec2 position;
    Vec2 scale{1, 1};
    float rotation = 0;  // radians
    float opacity = 1;   // multiplied down the tree
    bool visible = true;
    ProcessMode process_mode = ProcessMode::Inherit;

    Transform2D local_transform() const { return Transform2D::make(position, rotation, scale); }
    Transform2D global_transform() const;
    Vec2 global_position() const { return global_transform().origin(); }
    void set_global_position(Vec2 p);
    float global_opacity() const;
    bool is_visible_in_tree() const;
    // Whether process and input reach this node now (pause state and process modes).
    bool can_process() const;

    void show() { visible = true; }
    void hide() { visible = false; }

    Signal<> tree_exiting;

    // Called once, after the node and all its children have entered the tree (children first).
    virtual void ready() {}
    virtual void process(double /*dt*/) {}
    virtual void input(InputEvent& /*event*/) {}
    // Draws only this node; never changes state.
    virtual void draw(Renderer& /*r*/, const Transform2D& /*xf*/, float /*opacity*/) const {}
    virtual void entered_tree() {}
    virtual void exiting_tree() {}

private:
    friend class SceneTree;
    void propagate_enter(SceneTree* tree);
    void propagate_ready();
    void propagate_exit();
    ProcessMode effective_mode() const;

    std::string m_name;
    Node* m_parent = nullptr;
    SceneTree* m_tree = nullptr;
    std::vector<std::unique_ptr<Node>> m_children;
    std::set<std::string> m_groups;
    bool m_ready_done = false;
    bool m_queued_free = false;
};

// A reference to a node that tells when the node is gone.
template <class T>
class NodeRef {
public:
    NodeRef() = default;
    NodeRef(T* node) : m_node(node), m_token(node ? node->token() : std::weak_ptr<void>{}) {}
    T* get() const { return m_token.expired() ? nullptr : m_node; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    T* m_node = nullptr;
    std::weak_ptr<void> m_token;
};

}  // namespace engine
