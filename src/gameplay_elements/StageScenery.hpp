// The stage behind the live: the concert picture, two groups of audience lightsticks swaying with
// "lightstick_move", the row where the band's chibis stand in front of them, and the darkness
// layer on top that dims it all so the notes stand out.
#pragma once

#include "engine/Math.hpp"
#include "engine/Node.hpp"

namespace engine {
class AnimationPlayer;
class Renderer;
class Sprite;
}  // namespace engine

class StageScenery : public engine::Node {
public:
    static constexpr int kSticksPerGroup = 12;
    // The chibis on the stage: smaller than their own size, and hopping lower, to keep within the
    // strip below the ends of the lanes.
    static constexpr float kChibiScale = 0.72f;
    static constexpr float kChibiHop = 0.38f;

    explicit StageScenery(engine::Renderer& renderer);

    void set_darkness_alpha(float alpha);
    // The darkness layer, over the picture and the crowd (the band stands in front of it).
    engine::Node* darkness() const { return m_darkness; }
    // Where the six chibis go (ChibiOnStage nodes, positioned with chibi_position).
    engine::Node* chibi_row() const { return m_chibi_row; }
    // Feet of the chibi of lane index 0..5 on the stage floor, in the row's (and the stage's) coordinates.
    static engine::Vec2 chibi_position(int lane_index);

    void hide_lightsticks();
    void show_lightsticks();
    // Starts (or keeps) the sway; speed 7 is the cheer after a cleared song.
    void play_lightsticks(float speed = 1);
    void stop_lightsticks();
    bool lightsticks_visible() const;
    bool lightsticks_playing() const;
    float lightsticks_speed() const;
    // A song with a video: the picture, the chibis and the lightsticks give way to it.
    void hide_scenery();

    engine::Node* lightstick_group(int index) const { return m_groups[index]; }
    engine::AnimationPlayer* anim() const { return m_anim; }

private:
    engine::Sprite* m_background = nullptr;
    engine::Node* m_chibi_row = nullptr;
    engine::Node* m_groups[2] = {};
    engine::Node* m_darkness = nullptr;
    engine::AnimationPlayer* m_anim = nullptr;
};
