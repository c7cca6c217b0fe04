/*
 * Builds two off-screen cards and a ready notice out of engine nodes, then moves them with keyed
 * animations on two players, one for the cut-ins and one for the notice. The constructor makes the
 * cards first, because the cut-in animations hold pointers to their nodes. A caller sets the title
 * before it shows a character, since showing only swaps the picture, picks the side from the lane
 * and restarts that side's animation. The notice runs on its own player, so it and a cut-in can
 * play at the same time.
 */
#include "gameplay_elements/SkillDisplay.hpp"

#include "engine/Animation.hpp"
#include "engine/Drawables.hpp"

#include <algorithm>

using namespace engine;

namespace {

// These names serve as keys for add, get and play, and last_character_animation() hands the last
// one out to callers.
constexpr const char* kLeftToRight = "show_card_character_L_to_R";
constexpr const char* kRightToLeft = "show_card_character_R_to_L";
// Length of both cut-ins in seconds. The keys at 1.6, 1.62 and 1.7 are fixed times, so a shorter
// length would put them after the closing keys.
constexpr double kCutIn = 1.9;
// How far beyond its slot a card waits, off the screen's edge.
constexpr float kOffscreen = 340;
constexpr float kFrame = 6;  // the portrait's frame
// The part of a member's standing picture (600 x 1128) that the portrait shows: head and shoulders.
constexpr Rect kPortraitRegion{150, 4, 300, 432};
// Used for the label and again in place_title to measure it; the two must agree or the title is
// centred by the wrong height.
constexpr int kTitleSize = 22;
constexpr float kTitleWidth = 170;
// The ready notice sits in the left margin, below the left card's portrait.
constexpr Vec2 kReadyPos{64, 336};

}  // namespace

SkillDisplay::SkillDisplay(Renderer& renderer, Node* left_neighbour) : Node("SkillDisplay"), m_renderer(renderer)
{
    // Index 0 is the left card and 1 the right one; card(), character(), show_character and
    // place_title rely on this order.
    m_cards[0] = build_card(renderer, true);
    m_cards[1] = build_card(renderer, false);
    build_cut_ins(left_neighbour);
    build_ready_notice(renderer);
}

SkillDisplay::Card SkillDisplay::build_card(Renderer& r, bool left)
{
    const Rect slot = left ? kLeftPlate : kRightPlate;
    Card c;
    c.holder = add<Node>(left ? "CutInLeft" : "CutInRight");
    // The holder starts where its animation starts: 18 - 340 = -322 on the left, so the 300 wide
    // plate ends at -22, and 962 + 340 = 1302 on the right.
    c.holder->position = {slot.x + (left ? -kOffscreen : kOffscreen), slot.y};
    c.holder->opacity = 0;
    auto* plate = c.holder->add<NinePatch>("Plate", r.texture("assets/ui/panel.png"), Vec2{slot.w, slot.h}, 24);
    plate->modulate = {255, 205, 235, 255};
    // The portrait stands at the card's outer end, taller than the plate.
    const float px = left ? 0.f : slot.w - kPortraitSize.x;
    auto* portrait = c.holder->add<Node>("Portrait");
    portrait->position = {px, 0};
    portrait->add<NinePatch>("Frame", r.texture("assets/ui/panel.png"), kPortraitSize, 20);
    // The inner area is 100 x 144, the same proportions as the 300 x 432 region of the picture, so
    // the art is scaled down without distortion.
    const Vec2 inner{kPortraitSize.x - 2 * kFrame, kPortraitSize.y - 2 * kFrame};
    auto* backing = portrait->add<ColorRect>("Backing", inner, Color{255, 214, 236, 255});
    backing->position = {kFrame, kFrame};
    // The picture has its own layer because the cut-in keys the holder's opacity; an alpha set on
    // the holder would be overwritten while it plays.
    c.art_layer = portrait->add<Node>("ArtLayer");
    c.art = c.art_layer->add<Sprite>("Character");
    c.art->centered = false;
    c.art->position = {kFrame, kFrame};
    c.art->size = inner;
    c.art->has_region = true;
    c.art->region = kPortraitRegion;
    auto* edge = portrait->add<ColorRect>("Edge", Vec2{inner.x, 3}, Color::rgb(0xFF5FA8));
    edge->position = {kFrame, kPortraitSize.y - kFrame - 3};

    c.title = c.holder->add<Label>("Title", "", kTitleSize);
    c.title->bold = true;
    c.title->width = kTitleWidth;
    c.title->align = Align::Center;
    c.title->color = Color::rgb(0xFFE27A);
    c.title->shadow = {0, 0, 0, 190};
    // Beside the portrait: on the left the title spans 122 to 292 of the 300 wide plate, on the
    // right 10 to 180, with the portrait starting at 188. place_title sets the height later.
    c.title->position = {left ? kPortraitSize.x + 10 : 10, 0};
    return c;
}

void SkillDisplay::build_cut_ins(Node* left_neighbour)
{
    m_character_anim = add<AnimationPlayer>("CharacterAnim");
    // The card rushes in from the edge past its slot, settles, stays while the skill starts and
    // slides back out; the song panel on the left fades out of its way and comes back.
    auto cut_in = [&](const char* name, const Card& card, float slot_x, float side) {
        // The side is -1 for left and 1 for right. On the left the card goes from -322 to 28, ten
        // pixels past its slot towards the middle, and back to 18; on the right from 1302 to 952
        // and then 962.
        const float away = slot_x + side * kOffscreen;
        Animation& a = m_character_anim->add(name, kCutIn);
        a.key(card.holder, Prop::PositionX, 0, away)
            .key(card.holder, Prop::PositionX, 0.22, slot_x - side * 10)
            .key(card.holder, Prop::PositionX, 0.32, slot_x)
            .key(card.holder, Prop::PositionX, 1.6, slot_x)
            .key(card.holder, Prop::PositionX, kCutIn, away)
            .key(card.holder, Prop::Opacity, 0, 0)
            .key(card.holder, Prop::Opacity, 0.12, 1)
            .key(card.holder, Prop::Opacity, 1.62, 1)
            .key(card.holder, Prop::Opacity, kCutIn, 0);
        // The pointer for the left animation is used again after the right one has been added, so
        // the player must keep its animations in place when it grows.
        return &a;
    };
    Animation* left = cut_in(kLeftToRight, m_cards[0], kLeftPlate.x, -1);
    cut_in(kRightToLeft, m_cards[1], kRightPlate.x, 1);
    // Only the left cut-in touches the neighbour. Its keys begin and end at opacity 1, so the
    // neighbour is left fully visible whatever opacity it had before.
    if (left_neighbour)
        left->key(left_neighbour, Prop::Opacity, 0, 1)
            .key(left_neighbour, Prop::Opacity, 0.14, 0)
            .key(left_neighbour, Prop::Opacity, 1.7, 0)
            .key(left_neighbour, Prop::Opacity, kCutIn, 1);
}

void SkillDisplay::build_ready_notice(Renderer& r)
{
    m_ready = add<Node>("ReadyNotice");
    m_ready->position = kReadyPos;
    m_ready->opacity = 0;
    // The inner node takes the scaling, while the outer one takes the slide and the fade.
    m_ready_pop = m_ready->add<Node>("Pop");
    m_ready_ring = m_ready_pop->add<Sprite>("Ring", r.texture("assets/pad_glow.png"));
    m_ready_ring->modulate = Color::rgb(0xFFD23F);
    m_ready_ring->size = {100, 100};
    m_thumb = m_ready_pop->add<Sprite>("Thumb");
    m_thumb->size = {78, 78};
    TexturePtr star = r.texture("assets/star.png");
    const Vec2 star_pos[] = {{-40, -38}, {42, -30}, {34, 42}};
    Sprite* stars[3];
    for (int i = 0; i < 3; ++i) {
        stars[i] = m_ready_pop->add<Sprite>("Star" + std::to_string(i), star);
        stars[i]->position = star_pos[i];
        stars[i]->scale = {0.4f, 0.4f};
    }

    m_ready_anim = add<AnimationPlayer>("ReadyAnim");
    // Slides in from the edge, pulses twice while the skill waits its turn, slides away.
    Animation& a = m_ready_anim->add("show", 1.5);
    a.key(m_ready, Prop::PositionX, 0, kReadyPos.x - 150)
        .key(m_ready, Prop::PositionX, 0.2, kReadyPos.x)
        .key(m_ready, Prop::PositionX, 1.25, kReadyPos.x)
        .key(m_ready, Prop::PositionX, 1.5, kReadyPos.x - 150)
        .key(m_ready, Prop::Opacity, 0, 0)
        .key(m_ready, Prop::Opacity, 0.15, 1)
        .key(m_ready, Prop::Opacity, 1.3, 1)
        .key(m_ready, Prop::Opacity, 1.5, 0)
        .key_scale(m_ready_pop, 0, {0.8f, 0.8f})
        .key_scale(m_ready_pop, 0.24, {1.08f, 1.08f})
        .key_scale(m_ready_pop, 0.36, {1, 1})
        .key_scale(m_ready_ring, 0.3, {1, 1})
        .key_scale(m_ready_ring, 0.6, {1.1f, 1.1f})
        .key_scale(m_ready_ring, 0.9, {1, 1})
        .key_scale(m_ready_ring, 1.2, {1.1f, 1.1f})
        .key(m_ready_ring, Prop::Opacity, 0.3, 1)
        .key(m_ready_ring, Prop::Opacity, 0.6, 0.55f)
        .key(m_ready_ring, Prop::Opacity, 0.9, 1)
        .key(m_ready_ring, Prop::Opacity, 1.2, 0.55f);
    for (int i = 0; i < 3; ++i) {
        // The stars light up one after another, at 0.2, 0.38 and 0.56 s. The last key of the third
        // falls at 1.36 s, still inside the 1.5 s of the animation.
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
    // Stopping first makes a notice that arrives during another one start again from its first
    // key.
    m_ready_anim->stop();
    m_ready_anim->play("show");
}

void SkillDisplay::place_title(Card& card)
{
    // Centred in the plate's height, on one line or two.
    const float h = m_renderer.measure_text(card.title->text, kTitleSize, true, kTitleWidth).y;
    const Rect& slot = card.holder == m_cards[0].holder ? kLeftPlate : kRightPlate;
    // The plate is 92 high: a title 30 high starts at 31, and one higher than 84 is held at 4 so
    // that it does not climb over the upper edge.
    card.title->position.y = std::max(4.f, (slot.h - h) / 2);
}

void SkillDisplay::set_title(const std::string& title)
{
    // The side is known only when show_character gets the lane, so both cards get the text,
    // including one that is showing at this moment.
    for (Card& c : m_cards) {
        c.title->text = title;
        place_title(c);
    }
}

std::string SkillDisplay::title() const { return m_cards[0].title->text; }

void SkillDisplay::show_character(TexturePtr art_or_null, const std::string& lane)
{
    const bool left = lane == "N1" || lane == "N2" || lane == "N3";
    // A cut-in still on its way out gives its place at once.
    if (Animation* previous = m_character_anim->get(m_last_character_anim)) previous->apply(previous->length);
    // Applying the last frame puts the old card off screen and, after a left cut-in, brings the
    // neighbour back. Without it a change of side would leave both as they were, since the other
    // animation has no keys for them.
    m_last_left = left;
    Card& c = m_cards[left ? 0 : 1];
    c.art->texture = std::move(art_or_null);
    // Found by the name given in build_card. With no picture the frame and backing go too, and the
    // plate and title remain. The texture must be set before this line reads it.
    c.holder->find("Portrait")->visible = c.art->texture != nullptr;
    m_last_character_anim = left ? kLeftToRight : kRightToLeft;
    m_character_anim->stop();
    m_character_anim->play(m_last_character_anim);
}

void SkillDisplay::set_character_alpha(float alpha)
{
    m_character_alpha = alpha;
    // Only the picture fades; the backing and frame behind it keep their own opacity.
    for (Card& c : m_cards) c.art_layer->opacity = alpha;
}

float SkillDisplay::character_alpha() const { return m_character_alpha; }

bool SkillDisplay::ready_notice_playing() const
{
    return m_ready_anim->is_playing() && m_ready_anim->current_animation() == "show";
}

// True for a cut-in from either side, as both live on this one player.
bool SkillDisplay::character_playing() const { return m_character_anim->is_playing(); }
