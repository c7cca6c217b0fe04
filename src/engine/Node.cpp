/*
 * Keeps the ownership tree of nodes and carries tree entry, readiness and exit through it. A
 * parent owns its children through unique_ptr, while m_parent and m_tree are plain back pointers
 * that adding and removing keep in step. Entry runs from parent to children, readiness from
 * children to parent. Placement, opacity, visibility and process mode are worked out on demand by
 * walking up m_parent, so nothing cached can go stale.
 */
#include "engine/Node.hpp"

#include "engine/SceneTree.hpp"

#include <algorithm>

namespace engine {

Node::Node(std::string name) : m_name(std::move(name)) {}

Node::~Node()
{
    // Children go first, while this node is still whole.
    while (!m_children.empty()) m_children.pop_back();
}

Node* Node::add_child(std::unique_ptr<Node> child)
{
    Node* raw = child.get();
    if (!raw) return nullptr;
    // The number is the child count before insertion, so the first unnamed child becomes "Node0";
    // after removals a number can occur again.
    if (raw->m_name.empty()) raw->m_name = "Node" + std::to_string(m_children.size());
    raw->m_parent = this;
    m_children.push_back(std::move(child));
    // The whole subtree enters before any ready() runs, so ready() can rely on its descendants
    // being in the tree.
    if (m_tree) {
        raw->propagate_enter(m_tree);
        raw->propagate_ready();
    }
    return raw;
}

std::unique_ptr<Node> Node::remove_child(Node* child)
{
    auto it = std::find_if(m_children.begin(), m_children.end(), [&](const auto& c) { return c.get() == child; });
    if (it == m_children.end()) return nullptr;
    // Exit runs while the child is still linked to its parent, so its callbacks can still look up
    // the tree.
    if (child->m_tree) child->propagate_exit();
    std::unique_ptr<Node> owned = std::move(*it);
    m_children.erase(it);
    owned->m_parent = nullptr;
    return owned;
}

void Node::queue_free()
{
    if (m_queued_free) return;
    m_queued_free = true;
    // Outside a tree only the flag is set; propagate_enter() queues the deletion if the node
    // enters one later.
    if (m_tree) m_tree->queue_delete(this);
}

void Node::move_to_front()
{
    if (!m_parent) return;
    auto& siblings = m_parent->m_children;
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& c) { return c.get() == this; });
    if (it == siblings.end() || it + 1 == siblings.end()) return;
    std::unique_ptr<Node> me = std::move(*it);
    siblings.erase(it);
    siblings.push_back(std::move(me));
}

// Empty parts and "." are skipped, so a leading slash does not start at the root. An empty path
// gives this node, a failed step gives null, and among children of the same name the first wins.
Node* Node::find(std::string_view path) const
{
    const Node* cur = this;
    while (!path.empty() && cur) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            cur = cur->m_parent;
            continue;
        }
        const Node* next = nullptr;
        for (const auto& c : cur->m_children)
            if (c->m_name == part) {
                next = c.get();
                break;
            }
        cur = next;
    }
    return const_cast<Node*>(cur);
}

Transform2D Node::global_transform() const
{
    Transform2D xf = local_transform();
    for (const Node* p = m_parent; p; p = p->m_parent) xf = p->local_transform() * xf;
    return xf;
}

// Takes the stage point back into the parent's space, because position is relative to the parent.
void Node::set_global_position(Vec2 p) { position = m_parent ? m_parent->global_transform().inverse().apply(p) : p; }

float Node::global_opacity() const
{
    float o = opacity;
    for (const Node* p = m_parent; p; p = p->m_parent) o *= p->opacity;
    return o;
}

bool Node::is_visible_in_tree() const
{
    for (const Node* n = this; n; n = n->m_parent)
        if (!n->visible) return false;
    return true;
}

ProcessMode Node::effective_mode() const
{
    for (const Node* n = this; n; n = n->m_parent)
        if (n->process_mode != ProcessMode::Inherit) return n->process_mode;
    return ProcessMode::Pausable;
}

bool Node::can_process() const
{
    // A queued node stops processing at once, before it is actually deleted.
    if (!m_tree || m_queued_free) return false;
    switch (effective_mode()) {
    case ProcessMode::Always: return true;
    case ProcessMode::Disabled: return false;
    default: return !m_tree->paused();
    }
}

void Node::propagate_enter(SceneTree* tree)
{
    m_tree = tree;
    if (m_queued_free) tree->queue_delete(this);
    entered_tree();
    for (std::size_t i = 0; i < m_children.size(); ++i) m_children[i]->propagate_enter(tree);
}

void Node::propagate_ready()
{
    // Goes by index because a ready() may add children and move the list's storage. Such a child
    // is made ready by add_child(), and m_ready_done keeps this loop from calling it twice.
    for (std::size_t i = 0; i < m_children.size(); ++i) m_children[i]->propagate_ready();
    if (!m_ready_done && m_tree) {
        m_ready_done = true;
        ready();
    }
}

void Node::propagate_exit()
{
    // The signal goes from parent to children, exiting_tree() from children to parent; m_tree is
    // cleared last, so both can still use it.
    tree_exiting.emit();
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) (*it)->propagate_exit();
    exiting_tree();
    if (m_tree) m_tree->forget(this);
    m_tree = nullptr;
}

}  // namespace engine
