#include "gameplay_elements/StageScenery.hpp"

#include "engine/Animation.hpp"
#include "engine/Drawables.hpp"

#include <algorithm>
#include <string>

using namespace engine;

namespace {

constexpr const char* kMove = "lightstick_move";
constexpr double kSwayPeriod = 1.0;  // one left-right swing a second: 120 beats a minute, two beats a swing
const char* const kStickColours[] = {"pink", "blue", "yellow", "green", "purple"};

// A small fixed-seed hash, so the crowd looks the same in every run.
float jitter(int i, int salt)
{
    unsigned h = unsigned(i) * 2654435761u ^ unsigned(salt) * 40503u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return float(h % 1000) / 999.f * 2.f - 1.f;  // -1..1
}

}  // namespace

StageScenery::StageScenery(Renderer& r) : Node("StageScenery")
{
    m_background = add<Sprite>("Background", r.texture("assets/stage_bg.jpg"));
    m_background->centered = false;
    m_background->size = {1280, 720};

    m_anim = add<AnimationPlayer>("AnimationPlayer");
    Animation& move = m_anim->add(kMove, kSwayPeriod, true);

    // Two rows of hands along the bottom edge: a back row, smaller and dimmer, and a front row in
    // the gaps between them; the rows swing against each other.
    struct Row {
        const char* name;
        float x0, y, scale, opacity, swing;
    };
    const Row rows[2] = {{"LightsticksBack", 48, 690, 0.62f, 0.85f, 0.34f},
                         {"LightsticksFront", 102, 736, 0.82f, 1.f, -0.3f}};
    for (int g = 0; g < 2; ++g) {
        const Row& row = rows[g];
        m_groups[g] = add<Node>(row.name);
        for (int i = 0; i < kSticksPerGroup; ++i) {
            const int n = g * kSticksPerGroup + i;
            auto* hand = m_groups[g]->add<Node>("Stick" + std::to_string(i));
            const float x = row.x0 + float(i) * 108.f + jitter(n, 1) * 16.f;
            const float y = row.y + jitter(n, 2) * 10.f;
            hand->position = {x, y};
            hand->scale = {row.scale, row.scale};
            hand->opacity = row.opacity;
            // The stick turns around the hand holding it, near the bottom of the picture.
            TexturePtr tex = r.texture(std::string("assets/lightstick_") + kStickColours[(n * 3 + g) % 5] + ".png");
            auto* stick = hand->add<Sprite>("Light", tex);
            stick->position = {0, -44};
            const float amp = row.swing * (0.8f + 0.25f * jitter(n, 3));
            const float lean = 0.08f * jitter(n, 4);
            const double lag = 0.04 * (jitter(n, 5) + 1);
            move.key(hand, Prop::Rotation, 0, lean - amp)
                .key(hand, Prop::Rotation, kSwayPeriod / 2, lean + amp)
                .key(hand, Prop::Rotation, kSwayPeriod, lean - amp)
                // The hands pump on each beat, a little out of step with each other.
                .key(hand, Prop::PositionY, 0, y)
                .key(hand, Prop::PositionY, kSwayPeriod / 4 + lag, y - 9)
                .key(hand, Prop::PositionY, kSwayPeriod / 2, y)
                .key(hand, Prop::PositionY, 3 * kSwayPeriod / 4 + lag, y - 9)
                .key(hand, Prop::PositionY, kSwayPeriod, y);
        }
    }
    move.apply(0);

    auto* dark = add<Sprite>("Darkness", r.texture("assets/stage_dark.png"));
    dark->centered = false;
    dark->size = {1280, 720};
    dark->opacity = 0.55f;
    m_darkness = dark;

    // The band stands at the front of the stage, in front of the audience's hands.
    m_chibi_row = add<Node>("ChibiRow");
}

Vec2 StageScenery::chibi_position(int lane_index)
{
    // Two groups of three along the front edge, below the ends of the lanes: the left lanes'
    // members on the left, the right lanes' on the right, the middle left to the notes.
    static const float x[6] = {80, 215, 350, 930, 1065, 1200};
    const int i = std::clamp(lane_index, 0, 5);
    return {x[i], 704.f};
}

void StageScenery::set_darkness_alpha(float alpha) { m_darkness->opacity = alpha; }

void StageScenery::hide_lightsticks()
{
    for (Node* g : m_groups) g->hide();
}

void StageScenery::show_lightsticks()
{
    for (Node* g : m_groups) g->show();
}

void StageScenery::play_lightsticks(float speed)
{
    m_anim->speed_scale = speed;
    // Changing speed keeps the sway where it is instead of jumping back to its start.
    if (m_anim->is_playing() && m_anim->current_animation() == kMove) return;
    m_anim->play(kMove);
}

void StageScenery::stop_lightsticks() { m_anim->stop(); }

bool StageScenery::lightsticks_visible() const
{
    return m_groups[0]->is_visible_in_tree() || m_groups[1]->is_visible_in_tree();
}

bool StageScenery::lightsticks_playing() const { return m_anim->is_playing() && m_anim->current_animation() == kMove; }

float StageScenery::lightsticks_speed() const { return m_anim->speed_scale; }

void StageScenery::hide_scenery()
{
    m_background->hide();
    m_chibi_row->hide();
    hide_lightsticks();
}
