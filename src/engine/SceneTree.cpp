/*
 * Runs the phases of a frame over the node tree: input, processing, overlap checks, deferred
 * frees, then a waiting scene change. The walks that run input and process handlers hold nodes
 * through NodeRef and test it before use, so a handler may free nodes while the walk is under way.
 * Queued nodes are freed by removing them from their parent, and areas stay in a list of raw
 * pointers until forget() takes them out.
 */
#include "engine/SceneTree.hpp"

#include "engine/Area.hpp"
#include "engine/Input.hpp"
#include "engine/Renderer.hpp"

#include <algorithm>

namespace engine {
namespace {

// Input goes to the topmost node first: the reverse of drawing order.
bool dispatch_rec(Node* node, InputEvent& ev)
{
    NodeRef<Node> self(node);
    const auto& kids = node->children();
    std::vector<NodeRef<Node>> snapshot;
    snapshot.reserve(kids.size());
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) snapshot.emplace_back(it->get());
    // With children A then B, the order is B's subtree, A's subtree, then the node itself. Once a
    // handler sets `handled`, the remaining siblings and the ancestors get nothing.
    for (auto& c : snapshot) {
        if (ev.handled) return true;
        if (Node* n = c.get()) dispatch_rec(n, ev);
    }
    if (ev.handled) return true;
    // A child's handler may have freed this node, so the reference is tested before the pointer is
    // used.
    if (self.get() && node->can_process()) node->input(ev);
    return ev.handled;
}

void process_rec(Node* node, double dt)
{
    NodeRef<Node> self(node);
    // Parents run before their children. A node that cannot process is skipped, but its children
    // are still visited and decide for themselves.
    if (node->can_process()) node->process(dt);
    if (!self.get()) return;
    std::vector<NodeRef<Node>> snapshot;
    snapshot.reserve(node->children().size());
    for (const auto& c : node->children()) snapshot.emplace_back(c.get());
    for (auto& c : snapshot)
        if (Node* n = c.get()) process_rec(n, dt);
}

void draw_rec(const Node* node, Renderer& r, const Transform2D& parent_xf, float parent_opacity)
{
    if (!node->visible) return;
    Transform2D xf = parent_xf * node->local_transform();
    float op = parent_opacity * node->opacity;
    // Opacity multiplies down the tree (0.5 under 0.5 draws at 0.25), so at zero the whole subtree
    // can be skipped.
    if (op <= 0.f) return;
    node->draw(r, xf, op);
    for (const auto& c : node->children()) draw_rec(c.get(), r, xf, op);
}

void group_rec(Node* node, const std::string& g, std::vector<Node*>& out)
{
    if (node->is_in_group(g)) out.push_back(node);
    for (const auto& c : node->children()) group_rec(c.get(), g, out);
}

}  // namespace

SceneTree::SceneTree() : m_root(std::make_unique<Node>("root"))
{
    m_root->propagate_enter(this);
    m_root->propagate_ready();
}

SceneTree::~SceneTree()
{
    m_areas.clear();
    m_delete_queue.clear();
}

void SceneTree::frame(double dt, std::vector<InputEvent>& events)
{
    start_frame(dt);
    for (auto& ev : events) dispatch_input(ev);
    process(dt);
    update_areas();
    flush_deletions();
    apply_scene_change();
}

void SceneTree::apply_scene_change()
{
    if (!m_scene_change) return;
    // Moved out and cleared before the call, so a request made inside change() is kept for the
    // next frame.
    auto change = std::move(m_scene_change);
    m_scene_change = nullptr;
    change();
}

void SceneTree::dispatch_input(InputEvent& event) { dispatch_rec(m_root.get(), event); }

void SceneTree::process(double dt) { process_rec(m_root.get(), dt); }

void SceneTree::draw(Renderer& r) const { draw_rec(m_root.get(), r, Transform2D{}, 1.f); }

std::vector<Node*> SceneTree::nodes_in_group(const std::string& group) const
{
    std::vector<Node*> out;
    group_rec(m_root.get(), group, out);
    return out;
}

void SceneTree::queue_delete(Node* node) { m_delete_queue.emplace_back(node); }

void SceneTree::flush_deletions()
{
    // Frees may queue more frees (a node's exit handler freeing another), so loop until empty.
    while (!m_delete_queue.empty()) {
        // The loop works on a local queue because remove_child() may append to m_delete_queue.
        auto queue = std::move(m_delete_queue);
        m_delete_queue.clear();
        for (auto& ref : queue) {
            Node* n = ref.get();
            // A node queued twice is gone by its second turn, and the root has no parent, so both
            // are skipped.
            if (!n || !n->parent()) continue;
            n->parent()->remove_child(n);  // destroyed here
        }
    }
}

void SceneTree::register_area(Area* area)
{
    // A duplicate entry would make update_areas() pair an area with itself.
    if (std::find(m_areas.begin(), m_areas.end(), area) == m_areas.end()) m_areas.push_back(area);
}

void SceneTree::forget(Node* node)
{
    if (auto* area = dynamic_cast<Area*>(node)) {
        std::erase(m_areas, area);
        area->leave_all_overlaps();
    }
}

void SceneTree::update_areas()
{
    // Snapshot: enter/exit handlers may free areas.
    std::vector<NodeRef<Area>> areas(m_areas.begin(), m_areas.end());
    // Pairs are met once: three areas give (0,1), (0,2), (1,2). Both references are fetched again
    // for each pair, since the previous pair's handlers may have freed either area.
    for (std::size_t i = 0; i < areas.size(); ++i) {
        for (std::size_t j = i + 1; j < areas.size(); ++j) {
            Area* a = areas[i].get();
            Area* b = areas[j].get();
            if (!a || !b) continue;
            // Detection by one side is enough. An area turned inactive makes this false, which
            // ends its current overlaps.
            bool now = a->active() && b->active() && (a->detects(*b) || b->detects(*a)) && a->overlaps_shape(*b);
            bool was = a->is_overlapping(b);
            if (now && !was) Area::begin_overlap(a, b);
            else if (!now && was) Area::end_overlap(a, b);
        }
    }
}

}  // namespace engine
