// Device events stamped by the pumps between frames, on a made-up device and clock.
#include "engine/EventPump.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <utility>
#include <vector>

using namespace engine;

namespace {

// A keyboard whose presses arrive at set times, and a clock that moves only when the pump works or
// sleeps, so every stamp can be checked against when its press happened.
struct FakeDevice {
    std::deque<std::pair<double, Sint32>> arriving;  // time, press number
    std::deque<Sint32> queued;
    double clock = 0;
    double pump_cost = 0.00002;       // a pump takes some time
    double sleep_overshoot = 0.0001;  // a sleep wakes a little late
    int pumps = 0;
    std::vector<double> sleeps;
    Sint32 presses = 0;

    void press_at(double t) { arriving.emplace_back(t, presses++); }

    EventPump::Device device()
    {
        EventPump::Device d;
        d.pump = [this] {
            ++pumps;
            clock += pump_cost;
            while (!arriving.empty() && arriving.front().first <= clock) {
                queued.push_back(arriving.front().second);
                arriving.pop_front();
            }
        };
        d.next = [this](SDL_Event& ev) {
            if (queued.empty()) return false;
            ev = SDL_Event{};
            ev.type = SDL_KEYDOWN;
            ev.key.keysym.sym = queued.front();
            queued.pop_front();
            return true;
        };
        d.clock = [this] { return clock; };
        d.sleep = [this](double s) {
            sleeps.push_back(s);
            clock += s + sleep_overshoot;
        };
        return d;
    }
};

struct Stamp {
    Sint32 press;
    double time;
};

std::vector<Stamp> stamps_of(const std::vector<StampedEvent>& events)
{
    std::vector<Stamp> out;
    for (const auto& e : events) out.push_back({e.event.key.keysym.sym, e.time});
    return out;
}

}  // namespace

TEST(EventPump, PressesBetweenFramesAreStampedSoonAfterTheyHappenAndInOrder)
{
    FakeDevice dev;
    const double period = 1.0 / 30;
    // Presses at every phase of two frames, two of them at the same instant.
    const std::vector<double> at{0.0001, 0.0049, 0.0049, 0.0123, 0.0301, 0.0334, 0.0401, 0.0555, 0.0666};
    for (double t : at) dev.press_at(t);
    EventPump pump(dev.device());
    std::vector<StampedEvent> got;
    double previous = 0;
    for (int frame = 1; frame <= 3; ++frame) {
        pump.pump_until(frame * period);
        pump.pump();  // the frame's own, just before its time is read
        const double frame_time = dev.clock;
        const std::size_t first = got.size();
        pump.take(previous, frame_time, got);
        for (std::size_t i = first; i < got.size(); ++i) {
            EXPECT_GE(got[i].time, previous);
            EXPECT_LE(got[i].time, frame_time);
        }
        previous = frame_time;
    }
    const auto s = stamps_of(got);
    ASSERT_EQ(s.size(), at.size());
    const double latest = EventPump::kInterval + dev.sleep_overshoot + dev.pump_cost;
    for (std::size_t i = 0; i < s.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s[i].press, Sint32(i));
        EXPECT_GE(s[i].time, at[i]);
        EXPECT_LE(s[i].time, at[i] + latest + 1e-12);
    }
}

TEST(EventPump, AFrameTakesOnlyWhatWasPumpedByItsTimeAndStampsNothingBeforeThePreviousFrame)
{
    struct Case {
        const char* what;
        std::vector<double> pumps;  // a press found by each
        double previous, frame;
        std::vector<double> this_frame;  // stamps handed over
        std::size_t left_for_next;
    };
    const Case cases[] = {
        {"all found before the frame", {0.001, 0.004}, 0.0, 0.005, {0.001, 0.004}, 0},
        {"found at the frame's own time", {0.005}, 0.0, 0.005, {0.005}, 0},
        {"found while the frame works", {0.004, 0.006, 0.007}, 0.0, 0.005, {0.004}, 2},
        {"left over from before the previous frame", {0.001}, 0.010, 0.020, {0.010}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeDevice dev;
        dev.pump_cost = 0;
        EventPump pump(dev.device());
        for (double t : c.pumps) {
            dev.clock = t;
            dev.press_at(t);
            pump.pump();
        }
        std::vector<StampedEvent> got;
        pump.take(c.previous, c.frame, got);
        std::vector<double> times;
        for (const auto& g : got) times.push_back(g.time);
        EXPECT_EQ(times, c.this_frame);
        // What waits is handed to the next frame, in the order it was found.
        got.clear();
        pump.take(c.frame, 1.0, got);
        ASSERT_EQ(got.size(), c.left_for_next);
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i].event.key.keysym.sym, Sint32(c.pumps.size() - c.left_for_next + i));
    }
}

TEST(EventPump, WaitingForAFrameSleepsBetweenPumpsAndEndsAtItsTime)
{
    FakeDevice dev;
    EventPump pump(dev.device());
    const double deadline = 0.0123;
    pump.pump_until(deadline);
    EXPECT_GE(dev.clock, deadline);
    // Never a pump without a sleep before it (no spinning), never a sleep longer than the interval
    // (no press waits longer), and the last one no longer than the time that was left.
    EXPECT_EQ(dev.pumps, int(dev.sleeps.size()));
    ASSERT_FALSE(dev.sleeps.empty());
    for (double s : dev.sleeps) {
        EXPECT_GT(s, 0);
        EXPECT_LE(s, EventPump::kInterval);
    }
    EXPECT_LT(dev.clock - deadline, EventPump::kInterval);

    // A frame that is already due is not waited for.
    const int pumps = dev.pumps;
    const std::size_t sleeps = dev.sleeps.size();
    pump.pump_until(dev.clock - 0.001);
    EXPECT_EQ(dev.pumps, pumps);
    EXPECT_EQ(dev.sleeps.size(), sleeps);
}
