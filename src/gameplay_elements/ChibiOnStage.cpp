/*
 * Builds a figure from a shadow, a node that the animations move and squash, and a picture
 * standing on that node. The status string picks the picture and also gates the motion: a reaction
 * started while it is "fail" is swapped for "idle" by the start event, and a finished reaction
 * falls back to "idle" through the finish event. Pictures arrive per card through set_textures(),
 * so change_sprite() has nothing to show before that. Once disabled, the figure loses its pictures
 * and both event connections, and the methods that would show or animate it return at once.
 */
#include "gameplay_elements/ChibiOnStage.hpp"

#include "engine/Animation.hpp"
#include "engine/Drawables.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>

using namespace engine;

namespace {

const char* const kLooks[] = {"normal", "good", "fail"};

// The animations a chibi in the "fail" look refuses, and after which it goes back to "idle".
bool is_reaction(const std::string& name) { return name == "jump" || name == "jump_simple" || name == "hit_note"; }

// A soft dark ellipse, drawn once per chibi: the resources hold no shadow picture.
TexturePtr make_shadow(Renderer& r)
{
    const int w = 128, h = 32;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    auto* px = static_cast<std::uint8_t*>(s->pixels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Pixel centres are mapped to -1..1 on both axes, so d is 0 in the middle and 1 on the
            // ellipse's rim. The corner pixel has d of about 1.39 and clamps to alpha 0. The power
            // 0.7 keeps the middle dense: halfway out, at d = 0.5, alpha is 105 where a linear
            // fade would give 85.
            float dx = (x + 0.5f - w / 2.f) / (w / 2.f), dy = (y + 0.5f - h / 2.f) / (h / 2.f);
            float d = std::sqrt(dx * dx + dy * dy);
            float a = std::clamp(1.f - d, 0.f, 1.f);
            // Rows are stepped by pitch, not by w * 4, because SDL may pad them. RGBA32 names the
            // byte order, so the four bytes are R, G, B, A on any machine.
            std::uint8_t* p = px + y * s->pitch + x * 4;
            p[0] = 10, p[1] = 6, p[2] = 24;
            p[3] = std::uint8_t(std::lround(170.f * std::pow(a, 0.7f)));
        }
    TexturePtr t = r.texture_from_surface(s);
    SDL_FreeSurface(s);
    return t;
}

}  // namespace

ChibiOnStage::ChibiOnStage(Renderer& renderer, std::string lane, float hop)
    : Node(std::move(lane)), m_renderer(renderer), m_hop(hop)
{
    m_shadow = add<Sprite>("Shadow", make_shadow(renderer));
    m_shadow->size = {96, 22};
    m_figure = add<Node>("Figure");
    m_figure->scale = {kStageScale, kStageScale};
    // Feet at the figure's origin, so squashes keep them on the floor.
    m_sprite = m_figure->add<Sprite>("Sprite");
    m_sprite->position = {0, -114};
    m_anim = add<AnimationPlayer>("AnimationPlayer");
    build_animations(hop);
    // The ids are kept because disable_chibi() needs them to cut these two connections.
    m_started_conn = m_anim->animation_started.connect(*this, [this](const std::string& n) { on_anim_started(n); });
    m_finished_conn = m_anim->animation_finished.connect(*this, [this](const std::string& n) { on_anim_finished(n); });
}

// Scale keys carry the stage scale themselves: squash(1, 1) is {0.56, 0.56}, the value the
// constructor sets, while the shadow is keyed around plain {1, 1}. `hop` multiplies heights but
// neither times nor squashes. The big jump peaks at 0.1 + kJumpRise = 0.32 s, the same moment its
// shadow is smallest, so a change to kJumpRise needs that shadow key moved too.
void ChibiOnStage::build_animations(float hop)
{
    const float b = kStageScale;
    auto squash = [b](float sx, float sy) { return Vec2{b * sx, b * sy}; };
    Node* f = m_figure;
    Node* sh = m_shadow;

    // Breathing in place.
    m_anim->add("idle", 1.6, true)
        .key(f, Prop::PositionY, 0, 0)
        .key(f, Prop::Rotation, 0, 0)
        .key_scale(f, 0, squash(1, 1))
        .key_scale(f, 0.8, squash(1.025f, 0.975f))
        .key_scale(f, 1.6, squash(1, 1))
        .key_scale(sh, 0, {1, 1});

    // A quick bob for an ordinary hit.
    m_anim->add("hit_note", 0.28)
        .key(f, Prop::PositionY, 0, 0)
        .key(f, Prop::PositionY, 0.1, -14.f * hop)
        .key(f, Prop::PositionY, 0.22, 0)
        .key_scale(f, 0, squash(1.08f, 0.92f))
        .key_scale(f, 0.08, squash(0.96f, 1.05f))
        .key_scale(f, 0.22, squash(1.04f, 0.96f))
        .key_scale(f, 0.28, squash(1, 1))
        .key_scale(sh, 0, {1, 1})
        .key_scale(sh, 0.1, {0.85f, 0.85f})
        .key_scale(sh, 0.22, {1, 1});

    // A small hop for the end of a hold.
    m_anim->add("jump_simple", 0.42)
        .key(f, Prop::PositionY, 0, 0)
        .key(f, Prop::PositionY, 0.16, -36.f * hop)
        .key(f, Prop::PositionY, 0.32, 0)
        .key_scale(f, 0, squash(1, 1))
        .key_scale(f, 0.06, squash(0.95f, 1.06f))
        .key_scale(f, 0.32, squash(1.08f, 0.92f))
        .key_scale(f, 0.42, squash(1, 1))
        .key_scale(sh, 0, {1, 1})
        .key_scale(sh, 0.16, {0.7f, 0.7f})
        .key_scale(sh, 0.32, {1, 1});

    // The big jump of a flick, a fired skill or a cleared song: crouch, leap with a twist, land.
    m_anim->add("jump", 0.72)
        .key(f, Prop::PositionY, 0, 0)
        .key(f, Prop::PositionY, 0.1, 4.f * hop)
        .key(f, Prop::PositionY, 0.1 + kJumpRise, -kHighestJump * hop)
        .key(f, Prop::PositionY, 0.54, 0)
        .key(f, Prop::Rotation, 0, 0)
        .key(f, Prop::Rotation, 0.2, -0.12f)
        .key(f, Prop::Rotation, 0.42, 0.1f)
        .key(f, Prop::Rotation, 0.54, 0)
        .key_scale(f, 0, squash(1, 1))
        .key_scale(f, 0.1, squash(1.12f, 0.86f))
        .key_scale(f, 0.2, squash(0.9f, 1.12f))
        .key_scale(f, 0.42, squash(1, 1))
        .key_scale(f, 0.54, squash(1.14f, 0.86f))
        .key_scale(f, 0.72, squash(1, 1))
        .key_scale(sh, 0, {1, 1})
        .key_scale(sh, 0.1, {1.1f, 1.1f})
        .key_scale(sh, 0.32, {0.55f, 0.55f})
        .key_scale(sh, 0.54, {1.1f, 1.1f})
        .key_scale(sh, 0.72, {1, 1});
}

void ChibiOnStage::set_textures(const std::optional<std::string>& card_id)
{
    // Tested before show(), or a new card would bring a switched-off chibi back.
    if (disabled_chibi) return;
    if (!card_id || card_id->empty()) {
        m_card.reset();
        hide();
        return;
    }
    show();
    m_card = card_id;
    Renderer& r = m_renderer;
    for (const char* look : kLooks)
        chibis_texture[look] = r.texture("character_cards/" + *card_id + "/chibi_" + look + ".png");
    // Uses the status as it stands, so a card set while the status is "fail" appears with its
    // "fail" look.
    change_sprite();
}

// Falls back from the status to "normal", then to no picture at all, so an unknown status or an
// empty map is harmless.
void ChibiOnStage::change_sprite()
{
    if (disabled_chibi) return;
    auto it = chibis_texture.find(status);
    if (it == chibis_texture.end()) it = chibis_texture.find("normal");
    m_sprite->texture = it != chibis_texture.end() ? it->second : nullptr;
}

void ChibiOnStage::change_anim(const std::string& name)
{
    if (disabled_chibi) return;
    m_anim->play(name);
}

void ChibiOnStage::disable_chibi()
{
    hide();
    disabled_chibi = true;
    m_anim->stop();
    // The flag guards this class's own methods, but anim() still hands out the player. Without the
    // disconnects, a reaction played on it directly would still be answered with "idle".
    m_anim->animation_started.disconnect(m_started_conn);
    m_anim->animation_finished.disconnect(m_finished_conn);
    chibis_texture.clear();
    m_sprite->texture = nullptr;
    m_shadow->texture = nullptr;
}

// Playing "idle" from here may raise the start event again; "idle" is no reaction, so it stops at
// that second call.
void ChibiOnStage::on_anim_started(const std::string& name)
{
    // Started from inside the start event: "idle" replaces the jump before its first frame.
    if (is_reaction(name) && status == "fail") m_anim->play("idle");
}

void ChibiOnStage::on_anim_finished(const std::string& name)
{
    if (is_reaction(name)) m_anim->play("idle");
}
