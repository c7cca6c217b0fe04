// Device events stamped by the pumps between frames, on a made-up device and clock.
#include "engine/EventPump.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <optional>
#include <random>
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
        d.next = [this](SDL_Event& ev, std::optional<std::uint32_t>& system_ms) {
            system_ms.reset();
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
    dev.pump_cost = 0.0002;  // a slow pump, so some presses come while it works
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

namespace {

// A system clock that runs `offset` seconds behind the app clock, `rate` times as fast, counting
// whole milliseconds from `start_ms` at app time `offset` (and wrapping as a 32-bit counter does).
struct SystemClock {
    double offset = 12.345;
    double rate = 1.0;
    std::uint32_t start_ms = 0;
    std::uint32_t ms_at(double app_time) const
    {
        return std::uint32_t(start_ms + std::int64_t(std::floor((app_time - offset) * rate * 1000.0)));
    }
};

}  // namespace

TEST(SystemTimes, EventsFoundLateGetTheTimeTheSystemGaveThemWithinAMillisecond)
{
    struct Case {
        const char* what;
        SystemClock system;
        double jump_at = -1;  // the system clock steps back this far, at the middle of the run
    };
    const Case cases[] = {
        {"the same rate", {}},
        {"a counter about to wrap", {12.345, 1.0, 0xFFFFFFFFu - 17000}},
        {"a system clock 100 ppm fast", {12.345, 1.0001}},
        {"a system clock 100 ppm slow", {12.345, 0.9999}},
        {"a system clock put back a second", {}, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SystemClock sys = c.system;
        SystemTimes times;
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> gap(0.005, 0.08), prompt(0.00005, 0.0006), busy(0.0, 0.004);
        double t = 20;
        const double end = t + 20;
        double settled_from = t + 0.5;  // a few events to learn the gap between the clocks
        int checked = 0;
        bool jumped = false;
        while (t < end) {
            t += gap(rng);
            if (c.jump_at > 0 && !jumped && t > 30) {
                sys.offset += c.jump_at;
                jumped = true;
                settled_from = t + 2 * SystemTimes::kWindow;
            }
            // Most events are found by a pump soon after; one in five waits for a frame's drawing.
            const double found = t + (rng() % 5 == 0 ? busy(rng) : prompt(rng));
            const double placed = times.place(sys.ms_at(t), found);
            EXPECT_LE(placed, found);
            if (t < settled_from) continue;
            ++checked;
            EXPECT_NEAR(placed, t, 0.001) << "an event at " << t << " found at " << found;
        }
        EXPECT_GT(checked, 100);
    }
}

TEST(EventPump, APressThatCameWhileTheFrameWorkedGetsTheSystemsTime)
{
    // A press at 10 ms is found only at 13 ms, after a frame's drawing; the system said 10 ms.
    FakeDevice dev;
    dev.pump_cost = 0;
    const SystemClock sys;
    std::vector<std::pair<double, double>> events;  // happened, found
    for (int i = 0; i < 40; ++i) events.emplace_back(100 + 0.0203 * i + 0.0001, 100 + 0.0203 * i + 0.0003);
    events.emplace_back(101.010, 101.013);
    std::optional<std::uint32_t> pending;
    EventPump::Device d = dev.device();
    d.next = [&](SDL_Event& ev, std::optional<std::uint32_t>& system_ms) {
        system_ms = pending;
        if (!pending) return false;
        ev = SDL_Event{};
        ev.type = SDL_KEYDOWN;
        pending.reset();
        return true;
    };
    EventPump pump(d);
    std::vector<StampedEvent> got;
    for (const auto& [happened, found] : events) {
        dev.clock = found;
        pending = sys.ms_at(happened);
        pump.pump();
        got.clear();
        pump.take(found - 0.016, found, got);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_NEAR(got[0].time, happened, 0.001);
    }
    // Never earlier than the previous frame, whatever the system says.
    dev.clock = 101.2;
    pending = sys.ms_at(101.1);
    pump.pump();
    got.clear();
    pump.take(101.19, 101.2, got);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].time, 101.19);
}
