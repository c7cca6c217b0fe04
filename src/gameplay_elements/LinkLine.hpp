// The line that joins the bodies of two notes spawned in the same frame (sync mode). Its ends
// follow the two bodies every frame, in the stage's coordinates, and it removes itself as soon as
// either body leaves the stage.
#pragma once

#include "engine/Node.hpp"
#include "engine/Renderer.hpp"

class Note;

class LinkLine : public engine::Node {
public:
    LinkLine(Note* a, Note* b, std::string name = "LinkLine");

    Note* first() const { return m_a.get(); }
    Note* second() const { return m_b.get(); }

    void process(double dt) override;
    void draw(engine::Renderer& r, const engine::Transform2D& xf, float opacity) const override;

private:
    engine::NodeRef<Note> m_a, m_b;
};

// A textured band from a to b (stage points, mapped by xf), wa wide at a and wb wide at b, the
// texture's x across the band and its y along it; the colours blend from ca to cb.
void draw_ribbon(engine::Renderer& r, const engine::Texture* tex, const engine::Transform2D& xf, engine::Vec2 a,
                 engine::Vec2 b, float wa, float wb, engine::Color ca, engine::Color cb, float opacity);
