#include "gameplay_elements/SkillDisplay.hpp"

#include "engine/Animation.hpp"
#include "engine/Drawables.hpp"

using namespace engine;

namespace {

constexpr const char* kLeftToRight = "show_card_character_L_to_R";
constexpr const char* kRightToLeft = "show_card_character_R_to_L";
constexpr double kCrossing = 1.9;
constexpr float kCharacterScale = 0.6f;
constexpr float kCharacterY = 384;
constexpr Vec2 kBannerPos{640, 150};
constexpr Vec2 kBannerSize{480, 58};
constexpr Vec2 kReadyPos{1188, 268};

}  // namespace

SkillDisplay::SkillDisplay(Renderer& renderer) : Node("SkillDisplay")
{
    build_character();
    build_ready_notice(renderer);
}

void SkillDisplay::build_character()
{
    m_character_layer = add<Node>("CharacterLayer");
    m_character = m_character_layer->add<Sprite>("Character");
    m_character->scale = {kCharacterScale, kCharacterScale};
    m_character->position = {-400, kCharacterY};
    m_character->opacity = 0;

    m_banner = add<Node>("TitleBanner");
    m_banner->position = kBannerPos;
    m_banner->opacity = 0;
    const Vec2 half = kBannerSize / 2;
    m_banner->add<ColorRect>("Back", kBannerSize, Color{22, 12, 48, 215})->position = {-half.x, -half.y};
    for (float y : {-half.y, half.y - 3})
        m_banner->add<ColorRect>("Edge", Vec2{kBannerSize.x, 3}, Color::rgb(0xFF5FA8))->position = {-half.x, y};
    m_title = m_banner->add<Label>("Title", "", 30);
    m_title->bold = true;
    m_title->width = kBannerSize.x;
    m_title->align = Align::Center;
    m_title->position = {-half.x, -20};
    m_title->color = Color::rgb(0xFFE27A);
    m_title->shadow = {0, 0, 0, 190};

    m_character_anim = add<AnimationPlayer>("CharacterAnim");
    // The member rushes in, slows while crossing the middle and rushes out; the title pops with her.
    auto crossing = [&](const char* name, float from, float mid_a, float mid_b, float to) {
        Animation& a = m_character_anim->add(name, kCrossing);
        a.key(m_character, Prop::PositionX, 0, from)
            .key(m_character, Prop::PositionX, 0.42, mid_a)
            .key(m_character, Prop::PositionX, 1.45, mid_b)
            .key(m_character, Prop::PositionX, kCrossing, to)
            .key(m_character, Prop::Opacity, 0, 0)
            .key(m_character, Prop::Opacity, 0.25, 1)
            .key(m_character, Prop::Opacity, 1.55, 1)
            .key(m_character, Prop::Opacity, kCrossing, 0)
            .key(m_banner, Prop::Opacity, 0, 0)
            .key(m_banner, Prop::Opacity, 0.15, 1)
            .key(m_banner, Prop::Opacity, 1.6, 1)
            .key(m_banner, Prop::Opacity, kCrossing, 0)
            .key_scale(m_banner, 0, {0.4f, 0.4f})
            .key_scale(m_banner, 0.12, {1.12f, 1.12f})
            .key_scale(m_banner, 0.22, {1, 1})
            .key(m_banner, Prop::PositionX, 0, kBannerPos.x + (to - from) * -0.02f)
            .key(m_banner, Prop::PositionX, kCrossing, kBannerPos.x + (to - from) * 0.02f);
    };
    crossing(kLeftToRight, -260, 500, 780, 1540);
    crossing(kRightToLeft, 1540, 780, 500, -260);
}

void SkillDisplay::build_ready_notice(Renderer& r)
{
    m_ready = add<Node>("ReadyNotice");
    m_ready->position = kReadyPos;
    m_ready->opacity = 0;
    m_ready_pop = m_ready->add<Node>("Pop");
    m_ready_ring = m_ready_pop->add<Sprite>("Ring", r.texture("assets/pad_glow.png"));
    m_ready_ring->modulate = Color::rgb(0xFFD23F);
    m_ready_ring->size = {150, 150};
    m_thumb = m_ready_pop->add<Sprite>("Thumb");
    m_thumb->size = {96, 96};
    TexturePtr star = r.texture("assets/star.png");
    const Vec2 star_pos[] = {{-52, -50}, {54, -40}, {44, 56}};
    Sprite* stars[3];
    for (int i = 0; i < 3; ++i) {
        stars[i] = m_ready_pop->add<Sprite>("Star" + std::to_string(i), star);
        stars[i]->position = star_pos[i];
        stars[i]->scale = {0.45f, 0.45f};
    }

    m_ready_anim = add<AnimationPlayer>("ReadyAnim");
    // Slides in from the edge, pulses twice while the skill waits its turn, slides away.
    Animation& a = m_ready_anim->add("show", 1.5);
    a.key(m_ready, Prop::PositionX, 0, kReadyPos.x + 150)
        .key(m_ready, Prop::PositionX, 0.2, kReadyPos.x)
        .key(m_ready, Prop::PositionX, 1.25, kReadyPos.x)
        .key(m_ready, Prop::PositionX, 1.5, kReadyPos.x + 150)
        .key(m_ready, Prop::Opacity, 0, 0)
        .key(m_ready, Prop::Opacity, 0.15, 1)
        .key(m_ready, Prop::Opacity, 1.3, 1)
        .key(m_ready, Prop::Opacity, 1.5, 0)
        .key_scale(m_ready_pop, 0, {0.8f, 0.8f})
        .key_scale(m_ready_pop, 0.24, {1.15f, 1.15f})
        .key_scale(m_ready_pop, 0.36, {1, 1})
        .key_scale(m_ready_ring, 0.3, {1, 1})
        .key_scale(m_ready_ring, 0.6, {1.18f, 1.18f})
        .key_scale(m_ready_ring, 0.9, {1, 1})
        .key_scale(m_ready_ring, 1.2, {1.18f, 1.18f})
        .key(m_ready_ring, Prop::Opacity, 0.3, 1)
        .key(m_ready_ring, Prop::Opacity, 0.6, 0.55f)
        .key(m_ready_ring, Prop::Opacity, 0.9, 1)
        .key(m_ready_ring, Prop::Opacity, 1.2, 0.55f);
    for (int i = 0; i < 3; ++i) {
        double t0 = 0.2 + 0.18 * i;
        a.key(stars[i], Prop::Rotation, 0, 0)
            .key(stars[i], Prop::Rotation, 1.5, 3.0f + float(i))
            .key(stars[i], Prop::Opacity, 0, 0)
            .key(stars[i], Prop::Opacity, t0, 0)
            .key(stars[i], Prop::Opacity, t0 + 0.15, 1)
            .key(stars[i], Prop::Opacity, t0 + 0.6, 0.2f)
            .key(stars[i], Prop::Opacity, t0 + 0.8, 1);
    }
}

void SkillDisplay::show_ready(TexturePtr thumb)
{
    m_thumb->texture = std::move(thumb);
    m_ready_anim->stop();
    m_ready_anim->play("show");
}

void SkillDisplay::set_title(const std::string& title) { m_title->text = title; }

std::string SkillDisplay::title() const { return m_title->text; }

void SkillDisplay::show_character(TexturePtr art_or_null, const std::string& lane)
{
    const bool left = lane == "N1" || lane == "N2" || lane == "N3";
    m_character->texture = std::move(art_or_null);
    // Members coming from the right face the way they run.
    m_character->flip_h = !left;
    m_last_character_anim = left ? kLeftToRight : kRightToLeft;
    m_character_anim->stop();
    m_character_anim->play(m_last_character_anim);
}

void SkillDisplay::set_character_alpha(float alpha) { m_character_layer->opacity = alpha; }

float SkillDisplay::character_alpha() const { return m_character_layer->opacity; }

bool SkillDisplay::ready_notice_playing() const
{
    return m_ready_anim->is_playing() && m_ready_anim->current_animation() == "show";
}

bool SkillDisplay::character_playing() const { return m_character_anim->is_playing(); }
