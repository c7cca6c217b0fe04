/*
 * Pins down when signal slots run as connections come and go, even in the middle of an emit, and
 * that a task queue runs posted work only when drained.
 */
#include "engine/Signal.hpp"
#include "engine/TaskQueue.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

using engine::Lifetime;
using engine::Signal;

TEST(Signal, ConnectionTiedToOwnerDiesWithIt)
{
    Signal<int> s;
    int plain = 0, owned = 0;
    s.connect([&](int v) { plain += v; });
    {
        Lifetime owner;
        s.connect(owner, [&](int v) { owned += v; });
        s.emit(2);
        EXPECT_EQ(s.connection_count(), 2u);
    }
    // The owner's scope has ended, so only the plain slot adds this 3: 2 + 3 = 5, while the owned
    // sum stays 2.
    s.emit(3);
    EXPECT_EQ(plain, 5);
    EXPECT_EQ(owned, 2);
    EXPECT_EQ(s.connection_count(), 1u);
}

TEST(Signal, DisconnectDuringEmitStopsLaterCallsOnly)
{
    Signal<> s;
    int first = 0, second = 0;
    int id2 = 0;
    // id2 is captured by reference because it gets its value only after this slot is connected.
    s.connect([&] {
        ++first;
        s.disconnect(id2);
    });
    id2 = s.connect([&] { ++second; });
    s.emit();
    s.emit();
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 0);
}

TEST(Signal, SlotConnectedDuringEmitWaitsForNextEmit)
{
    Signal<> s;
    int late = 0;
    // Every emit connects one more slot, yet the second emit runs only the one added by the first,
    // so late is 1.
    s.connect([&] { s.connect([&] { ++late; }); });
    s.emit();
    EXPECT_EQ(late, 0);
    s.emit();
    EXPECT_EQ(late, 1);
}

TEST(TaskQueue, TasksFromOtherThreadsRunOnDrainInOrder)
{
    engine::TaskQueue q;
    std::vector<int> got;
    std::thread t([&] {
        for (int i = 0; i < 100; ++i) q.post([&got, i] { got.push_back(i); });
    });
    // Joining first proves that posting alone runs nothing.
    t.join();
    EXPECT_TRUE(got.empty());
    q.drain();
    ASSERT_EQ(got.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(got[i], i);
    EXPECT_TRUE(q.empty());
}
