/*
 * Makes a one-shot burst from a swelling, fading ring and a shower of falling stars. The
 * constructor only sets up the children; ready() starts them together, and the timer then frees
 * the whole node.
 */
#include "particles/StarExplosion.hpp"

#include "engine/Animation.hpp"
#include "engine/Drawables.hpp"
#include "engine/Particles.hpp"
#include "engine/Timer.hpp"

using namespace engine;

StarExplosion::StarExplosion(Renderer& r, bool flicker, std::uint32_t seed)
    : Node("StarExplosion"), m_flicker(flicker), m_seed(seed)
{
    auto* ring = add<Sprite>("Ring", r.texture("assets/glow_center.png"));
    ring->modulate = flicker ? Color{255, 210, 120, 255} : Color{255, 255, 255, 255};
    auto* stars = add<Particles>("Stars");
    stars->texture = r.texture(flicker ? "assets/star2.png" : "assets/star.png");
    stars->amount = flicker ? 14 : 10;
    stars->lifetime = 0.55;
    stars->speed_min = 160;
    stars->speed_max = flicker ? 420 : 330;
    stars->scale_start = 0.55f;
    stars->scale_end = 0.1f;
    stars->gravity = {0, 260};
    auto* anim = add<AnimationPlayer>("Anim");
    anim->add("show", 0.3)
        .key_scale(ring, 0, {0.4f, 0.4f})
        .key_scale(ring, 0.3, {1.3f, 1.3f})
        .key(ring, Prop::Opacity, 0, 0.9f)
        .key(ring, Prop::Opacity, 0.3, 0.f);
    // kLifetime is 0.7 seconds, longer than the ring's 0.3 and a star's 0.55, so neither is cut
    // short. If either grows, raise kLifetime too.
    auto* timer = add<Timer>("Timer", kLifetime, true);
    timer->timeout.connect(*this, [this] { queue_free(); });
}

void StarExplosion::ready()
{
    // The constructor keeps the seed in m_seed because the stars are not started until here.
    find_as<Particles>("Stars")->restart(m_seed);
    find_as<Timer>("Timer")->start();
    find_as<AnimationPlayer>("Anim")->play("show");
}
