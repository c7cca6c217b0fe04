// A simple particle emitter: a burst (or a stream) of textured particles that fly out, slow down
// under gravity, shrink and fade.
#pragma once

#include "engine/Node.hpp"
#include "engine/Renderer.hpp"

#include <cstdint>
#include <random>
#include <vector>

namespace engine {

class Particles : public Node {
public:
    explicit Particles(std::string name = {}) : Node(std::move(name)) {}

    TexturePtr texture;
    int amount = 16;
    double lifetime = 0.6;
    bool one_shot = true;
    float explosiveness = 1;  // 1: all particles at once; 0: spread over the lifetime
    float direction = 0;      // radians
    float spread = 2 * kPi;   // radians around the direction
    float speed_min = 120, speed_max = 320;
    float damping = 2.5f;  // speed lost per second, as a fraction
    Vec2 gravity{0, 0};
    float scale_start = 1, scale_end = 0.2f;
    float spin_max = 6;  // radians per second
    Color color{};

    // Starts afresh; the seed decides every particle's flight, so a seeded run repeats exactly.
    void restart(std::uint32_t seed);
    bool emitting() const { return m_emitting; }
    std::size_t live_particles() const { return m_particles.size(); }

    Signal<> finished;

    void process(double dt) override;
    void draw(Renderer& r, const Transform2D& xf, float opacity) const override;

private:
    struct Particle {
        Vec2 pos, vel;
        float angle, spin;
        double age;
    };
    void spawn_one();

    std::vector<Particle> m_particles;
    std::mt19937 m_rng;
    bool m_emitting = false;
    int m_spawned = 0;
    double m_clock = 0;
};

}  // namespace engine
