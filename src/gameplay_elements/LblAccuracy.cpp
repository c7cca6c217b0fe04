/*
 * Shows one judgement at a time as a word that pops in and fades. The constructor stacks four dark
 * copies and a coloured label under one parent node, and builds a single "show" animation that
 * moves, scales and fades that parent alone. Each call to show_judgement then only swaps the text
 * and the front colour and starts the animation over.
 */
#include "gameplay_elements/LblAccuracy.hpp"

#include "engine/Animation.hpp"
#include "engine/Drawables.hpp"
#include "gameplay_elements/LiveRules.hpp"

using namespace engine;

namespace {

constexpr int kFontSize = 40;
constexpr float kWidth = 420;

}  // namespace

const char* LblAccuracy::judgement_text(int code)
{
    switch (code) {
    case live_rules::PERFECT: return "PERFECT";
    case live_rules::GREAT: return "GREAT";
    case live_rules::GOOD: return "GOOD";
    case live_rules::BAD: return "BAD";
    // MISS has no case of its own: -1 lands here together with every code outside 0 to 3, and
    // judgement_color falls back the same way, so word and colour agree.
    default: return "MISS";
    }
}

Color LblAccuracy::judgement_color(int code)
{
    switch (code) {
    case live_rules::PERFECT: return Color::rgb(0xFFD23F);  // gold
    case live_rules::GREAT: return Color::rgb(0xFF5FA8);    // pink
    case live_rules::GOOD: return Color::rgb(0x4FD1FF);     // sky blue
    case live_rules::BAD: return Color::rgb(0xA77BFF);      // violet
    default: return Color::rgb(0x9A9AAE);                   // grey
    }
}

LblAccuracy::LblAccuracy() : Node("LblAccuracy")
{
    m_pop = add<Node>("Pop");
    // Dark copies around the text give it an outline that reads on any background.
    const Vec2 origin{-kWidth / 2, -kFontSize * 0.62f};
    const Vec2 offsets[] = {{-2, -2}, {2, -2}, {-2, 2}, {2, 2}};
    for (int i = 0; i < 4; ++i) {
        auto* o = m_pop->add<Label>("Outline" + std::to_string(i), "", kFontSize);
        o->position = origin + offsets[i];
        o->color = {24, 10, 44, 230};
        m_outline[i] = o;
    }
    m_label = m_pop->add<Label>("Label", "", kFontSize);
    // With centred text 420 wide, starting at x = -210 puts the middle of the word on the parent's
    // origin, so scaling grows it evenly to both sides.
    m_label->position = origin;
    m_label->shadow = {0, 0, 0, 150};
    for (Label* l : {m_outline[0], m_outline[1], m_outline[2], m_outline[3], m_label}) {
        l->bold = true;
        l->width = kWidth;
        l->align = Align::Center;
    }
    // Nothing shows until the first judgement plays the animation, which also ends at opacity 0.
    m_pop->opacity = 0;

    m_anim = add<AnimationPlayer>("AnimationPlayer");
    // Punch in larger than life, settle, drift up and fade.
    m_anim->add("show", 0.62)
        .key_scale(m_pop, 0, {0.45f, 0.45f})
        .key_scale(m_pop, 0.07, {1.2f, 1.2f})
        .key_scale(m_pop, 0.14, {0.94f, 0.94f})
        .key_scale(m_pop, 0.2, {1, 1})
        .key_scale(m_pop, 0.62, {1, 1})
        .key(m_pop, Prop::Opacity, 0, 0.3f)
        .key(m_pop, Prop::Opacity, 0.05, 1)
        .key(m_pop, Prop::Opacity, 0.42, 1)
        .key(m_pop, Prop::Opacity, 0.62, 0)
        .key(m_pop, Prop::PositionY, 0, 6)
        .key(m_pop, Prop::PositionY, 0.14, 0)
        .key(m_pop, Prop::PositionY, 0.42, 0)
        .key(m_pop, Prop::PositionY, 0.62, -14);
}

void LblAccuracy::show_judgement(int code)
{
    m_anim->stop();
    m_label->text = judgement_text(code);
    m_label->color = judgement_color(code);
    // The copies take the text only; their dark colour from the constructor must stay, or the
    // outline is lost.
    for (Label* o : m_outline) o->text = m_label->text;
    m_anim->play("show");
}

const std::string& LblAccuracy::text() const { return m_label->text; }

Color LblAccuracy::color() const { return m_label->color; }
