// A readable live: while notes can travel, nothing the stage shows over or behind its lanes (the
// HUD, the song panel, the skills' cut-in and ready notice, the band's chibis) covers a lane or a
// pad, on every difficulty, in both pad layouts, with the camera moving. The lanes are measured
// from the stage's own nodes (spawn point, pads, their beyond points, the notes' look) and the
// covering elements from what their nodes draw, frame by frame through a whole live in which the
// combo shows and skills fire on both sides of the stage.
#include "engine/Drawables.hpp"
#include "gameplay_elements/ChibiOnStage.hpp"
#include "gameplay_elements/Note.hpp"
#include "gameplay_elements/SkillDisplay.hpp"
#include "gameplay_elements/TimingZones.hpp"
#include "scripts/Vars.hpp"
#include "support/CaseNames.hpp"
#include "support/DrawnRects.hpp"
#include "support/LiveFixture.hpp"

#include <cmath>
#include <map>
#include <set>
#include <sstream>

using namespace test_support;
using engine::Rect;
using engine::Vec2;

namespace {

// An element drawn at this opacity or less is faded out of the way.
constexpr float kNearTransparent = 0.1f;
constexpr double kFirstNote = 0.5, kStep = 0.2, kLastNote = 19.5, kSongSeconds = 22;

struct ReadableCase {
    int diff;
    const char* pad_mode;
    const char* lang;
    double travel;  // seconds a note takes from the spawn point to its pad
};

void PrintTo(const ReadableCase& c, std::ostream* os)
{
    static const char* names[] = {"easy", "medium", "hard", "pro"};
    *os << names[c.diff] << " " << c.pad_mode << " " << c.lang << " " << std::lround(c.travel * 1000) << "ms";
}

// The note travel times span the options' range: the fastest, where a late note runs furthest
// past its pad, through the default to the slowest.
std::vector<ReadableCase> every_case()
{
    const Vars limits;
    std::vector<ReadableCase> out;
    for (double travel : {limits.notes_velocity[0], 0.6, 0.9, limits.notes_velocity[1]})
        for (const char* mode : {"curve", "rect"})
            for (const char* lang : {"en", "es"})
                for (int diff = 0; diff < 4; ++diff) out.push_back({diff, mode, lang, travel});
    return out;
}

struct LaneArea {
    std::string what;
    Rect rect;
};

// Where the notes of each shown lane can be while they are still to be played: the heads' boxes
// from the spawn point to the pad, and the pads, are kept clear all through the live; the stretch
// past the pad, where a late note runs until it is missed, while the lane has a note in flight.
std::vector<LaneArea> lane_areas(const Scenario& s, engine::Renderer& r)
{
    constexpr int kSamples = 160;
    const engine::Transform2D xf = s.pads_layer()->global_transform();
    const float scale = std::abs(xf.scale().x);
    const float head = r.texture("assets/note.png")->size().x * Note::kFullScale * scale;
    const double late = timing::kMissAfter / s.travel_time();  // the part of a path travelled past the pad
    std::vector<LaneArea> out;
    for (const char* lane : live_rules::kLanes) {
        Pad* p = s.pad(lane);
        if (!p || !p->visible) continue;
        const Vec2 spawn = xf.apply(s.spawn_position()), at_pad = xf.apply(p->position);
        const Vec2 beyond = xf.apply(p->offscreen_position());
        const int samples = s.front_note(lane) ? kSamples : int(kSamples / (1 + late));
        for (int k = 0; k <= samples; ++k) {
            const double f = (1 + late) * k / kSamples;
            const Vec2 c = f <= 1 ? Vec2::lerp(spawn, at_pad, float(f)) : Vec2::lerp(at_pad, beyond, float(f - 1));
            const float half = head * Note::growth_at(f) / 2;
            out.push_back({std::string("lane ") + lane, {c.x - half, c.y - half, 2 * half, 2 * half}});
        }
        for (const DrawnRect& base : drawn_rects(*p->find("Base"), r))
            out.push_back({std::string("pad ") + lane, base.rect});
    }
    return out;
}

// Everything the live screen draws besides the stage itself, and the chibis on the stage.
std::vector<DrawnRect> covering_elements(const Scenario& s, engine::Renderer& r)
{
    std::vector<DrawnRect> out;
    for (const auto& child : s.children()) {
        if (child.get() == s.stage_node()) continue;
        auto drawn = drawn_rects(*child, r);
        out.insert(out.end(), drawn.begin(), drawn.end());
    }
    for (const char* lane : live_rules::kLanes)
        if (ChibiOnStage* c = s.chibi(lane)) {
            auto drawn = drawn_rects(*c, r);
            out.insert(out.end(), drawn.begin(), drawn.end());
        }
    return out;
}

std::string describe(const Rect& r)
{
    std::ostringstream o;
    o << "(" << std::lround(r.x) << ", " << std::lround(r.y) << ") " << std::lround(r.w) << "x" << std::lround(r.h);
    return o.str();
}

class LiveReadable : public LiveFixture, public ::testing::WithParamInterface<ReadableCase> {
protected:
    // Taps going round the shown lanes every kStep, each pressed on its arrival.
    Scenario* open_busy_live(const ReadableCase& c)
    {
        std::vector<int> lanes;
        for (int i = 0; i < live_rules::kLaneCount; ++i)
            if (!live_rules::lane_hidden(c.diff, i)) lanes.push_back(i);
        std::vector<ChartEvent> ev;
        std::vector<std::pair<int, double>> taps;
        int k = 0;
        for (double t = kFirstNote; t <= kLastNote + 1e-9; t += kStep, ++k) {
            const int lane = lanes[std::size_t(k) % lanes.size()];
            add_tap(ev, t, live_rules::notes_dict[c.diff][lane]);
            taps.push_back({lane, t});
        }
        LiveOptions o;
        o.diff = c.diff;
        o.pad_mode = c.pad_mode;
        o.use_skills = true;
        o.camera = true;
        o.song_seconds = kSongSeconds;
        o.velocity = c.travel;
        // The texts of the language (skill titles, HUD captions) take their own widths.
        const std::string lang = c.lang;
        o.prepare = [lang](Game& g) { g.translation.set_locale(lang); };
        if (!open_live(chart_bytes(ev), o)) return nullptr;
        for (auto [lane, t] : taps) tap_at(live_rules::kLanes[lane], t + o.velocity, 0.03);
        return stage;
    }
};

class LiveReadableCombo : public LiveFixture {};

}  // namespace

TEST_P(LiveReadable, NothingCoversALaneOrAPadWhileNotesTravel)
{
    ASSERT_TRUE(open_busy_live(GetParam()));
    engine::Renderer& r = app->renderer();
    std::vector<std::string> faults;
    std::set<std::string> seen, reported;  // what showed at least once, so the check is known to have looked at it
    int checked_frames = 0;
    // The margins that yield to late notes, and the least opacity each was given.
    std::map<std::string, float> least_opacity;
    std::vector<std::pair<std::string, const engine::Node*>> yielding = {
        {"ComboPanel", stage->hud()->find("ComboPanel")},
        {"ReadyNotice", stage->skill_display()->find("ReadyNotice/Pop")}};
    for (const char* lane : live_rules::kLanes) yielding.push_back({std::string("chibi ") + lane, stage->chibi(lane)});
    while (!stage->song_ended() && (!stage->clock().running() || stage->clock().now() < kSongSeconds)) {
        app->step_frame();
        if (!stage->song_started() || stage->song_ended() || app->tree().paused()) continue;
        ++checked_frames;
        for (const auto& [name, node] : yielding) {
            auto [it, fresh] = least_opacity.emplace(name, node->opacity);
            if (!fresh) it->second = std::min(it->second, node->opacity);
        }
        const std::vector<LaneArea> lanes = lane_areas(*stage, r);
        for (const DrawnRect& e : covering_elements(*stage, r)) {
            if (e.opacity <= kNearTransparent) continue;
            for (const char* part :
                 {"ComboPanel", "CutInLeft", "CutInRight", "ReadyNotice", "LblAccuracy", "SongDetails"})
                if (e.opacity > 0.9f && e.path.find(part) != std::string::npos) seen.insert(part);
            if (e.path.find("/Figure/Sprite") != std::string::npos) seen.insert("chibi");
            for (const LaneArea& l : lanes) {
                if (!overlaps(e.rect, l.rect)) continue;
                // The first time each element covers each lane or pad.
                if (reported.insert(e.path + " " + l.what).second && faults.size() < 12) {
                    std::ostringstream o;
                    o << "at stage time " << stage->clock().now() << ": " << e.path << " " << describe(e.rect)
                      << " at opacity " << e.opacity << " covers " << l.what << " " << describe(l.rect);
                    faults.push_back(o.str());
                }
                break;
            }
        }
    }
    EXPECT_GT(checked_frames, 600);
    // Where late notes cannot reach them, the margins stay as they are: the HUD's from the default
    // speed on, the chibis (whose jumps come within a few pixels of a late note at the default
    // speed) at the slowest; at fast speeds some margin yields.
    const double travel = GetParam().travel;
    for (const auto& [name, least] : least_opacity) {
        const bool out_of_reach = name.rfind("chibi", 0) == 0 ? travel >= 2.0 : travel >= 0.9;
        if (out_of_reach) {
            EXPECT_EQ(least, 1.f) << name << " faded though no note reaches it";
        }
    }
    if (travel < 0.9) {
        const bool gave_way = std::any_of(least_opacity.begin(), least_opacity.end(),
                                          [](const auto& each) { return each.second <= kNearTransparent; });
        EXPECT_TRUE(gave_way) << "no margin gave way to a late note";
    }
    std::string all;
    for (const std::string& f : faults) all += f + "\n";
    EXPECT_TRUE(faults.empty()) << all;
    for (const char* part :
         {"ComboPanel", "CutInLeft", "CutInRight", "ReadyNotice", "LblAccuracy", "SongDetails", "chibi"})
        EXPECT_TRUE(seen.count(part)) << part << " never showed: the live did not show what it should be checked for";
}

INSTANTIATE_TEST_SUITE_P(EveryDifficultyLayoutAndLanguage, LiveReadable, ::testing::ValuesIn(every_case()), CaseName{});

TEST_F(LiveReadableCombo, AFourDigitComboStaysInTheRightMargin)
{
    for (const char* mode : {"curve", "rect"}) {
        SCOPED_TRACE(mode);
        LiveOptions o;
        o.pad_mode = mode;
        ASSERT_TRUE(open_live(chart_bytes({}), o));
        until([&] { return stage->song_started(); });
        for (int i = 0; i < 1000; ++i) stage->hud()->note_destroyed(live_rules::PERFECT, 500);
        ASSERT_EQ(stage->hud()->combo_text(), "1000");
        engine::Renderer& r = app->renderer();
        const std::vector<LaneArea> lanes = lane_areas(*stage, r);
        // Through the bump of the last hit, at its largest first.
        for (int frame = 0; frame < 12; ++frame, app->step_frame())
            for (const DrawnRect& e : drawn_rects(*stage->hud()->find("ComboPanel"), r)) {
                EXPECT_LE(e.rect.x + e.rect.w, 1280.f) << e.path << " " << describe(e.rect);
                for (const LaneArea& l : lanes)
                    EXPECT_FALSE(overlaps(e.rect, l.rect)) << e.path << " " << describe(e.rect) << " covers " << l.what;
            }
        game.reset();
        app.reset();
    }
}
