/*
 * Simulates and draws a set of short-lived particles. restart() seeds the generator and resets the
 * counters, process() spawns whatever is due, moves the particles and removes expired ones, and
 * draw() derives size and fading from age alone. Spawning compares m_clock with m_spawned, so the
 * two must be reset together.
 */
#include "engine/Particles.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

void Particles::restart(std::uint32_t seed)
{
    m_rng.seed(seed);
    m_particles.clear();
    m_spawned = 0;
    m_clock = 0;
    m_emitting = true;
    if (explosiveness >= 1)
        while (m_spawned < amount) spawn_one();
}

// Draws from m_rng in a fixed order, so the same seed and settings repeat the same particles. The
// heading stays within half of spread on either side of direction.
void Particles::spawn_one()
{
    std::uniform_real_distribution<float> u(0, 1);
    float a = direction + (u(m_rng) - 0.5f) * spread;
    float sp = speed_min + (speed_max - speed_min) * u(m_rng);
    m_particles.push_back(
        {{0, 0}, {std::cos(a) * sp, std::sin(a) * sp}, u(m_rng) * 2 * kPi, (u(m_rng) - 0.5f) * 2 * spin_max, 0});
    ++m_spawned;
}

void Particles::process(double dt)
{
    if (!m_emitting && m_particles.empty()) return;
    m_clock += dt;
    if (m_emitting && explosiveness < 1) {
        double interval = lifetime / std::max(1, amount);
        // Particle n is due at n * interval * (1 - explosiveness). With lifetime 2, amount 4 and
        // explosiveness 0.5, that is at 0, 0.25, 0.5 and 0.75.
        while ((one_shot ? m_spawned < amount : true) && m_clock >= m_spawned * interval * (1 - explosiveness)) {
            spawn_one();
            if (!one_shot && m_particles.size() >= std::size_t(amount)) break;
        }
    }
    // Clamped at zero so that a long frame stops a particle rather than reversing it: damping 4
    // with dt 0.5 would give -1.
    float damp = std::max(0.f, 1.f - damping * float(dt));
    for (auto& p : m_particles) {
        p.age += dt;
        p.vel = p.vel * damp + gravity * float(dt);
        p.pos += p.vel * float(dt);
        p.angle += p.spin * float(dt);
    }
    std::erase_if(m_particles, [&](const Particle& p) { return p.age >= lifetime; });
    if (m_emitting && one_shot && m_spawned >= amount && m_particles.empty()) {
        // Cleared before the signal, so a listener that calls restart() keeps its new state.
        m_emitting = false;
        finished.emit();
    }
}

void Particles::draw(Renderer& r, const Transform2D& xf, float opacity) const
{
    for (const auto& p : m_particles) {
        float t = float(p.age / lifetime);
        float s = scale_start + (scale_end - scale_start) * t;
        // Fades slowly at first: at half its life a particle still has 0.75 of the opacity.
        float o = opacity * (1 - t * t);
        Transform2D pxf = xf * Transform2D::make(p.pos, p.angle, {s, s});
        if (texture) r.draw_texture(*texture, pxf, o, color);
        else r.fill_circle(pxf.origin(), 6 * s, color, o);
    }
}

}  // namespace engine
