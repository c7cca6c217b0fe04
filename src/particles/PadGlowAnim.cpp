/*
 * Shows one glow sprite that grows while it fades to nothing, then frees its own node when the
 * animation ends, so the code that adds it has nothing to clean up.
 */
#include "particles/PadGlowAnim.hpp"

#include "engine/Animation.hpp"
#include "engine/Drawables.hpp"

using namespace engine;

PadGlowAnim::PadGlowAnim(Renderer& r, double length, float grow, std::string name) : Node(std::move(name))
{
    auto* glow = add<Sprite>("Glow", r.texture("assets/glow_center.png"));
    auto* anim = add<AnimationPlayer>("Anim");
    // With the default arguments the scale runs from 0.9 to 1.45 in 0.35 seconds.
    anim->add("show", length)
        .key_scale(glow, 0, {0.9f, 0.9f})
        .key_scale(glow, length, {grow, grow})
        .key(glow, Prop::Opacity, 0, 1.f)
        .key(glow, Prop::Opacity, length, 0.f);
    anim->animation_finished.connect(*this, [this](const std::string&) { queue_free(); });
}

void PadGlowAnim::ready() { find_as<AnimationPlayer>("Anim")->play("show"); }
