/*
 * Checks the toolkit's timer service and the busy animation built on it. Callbacks run while the
 * test pumps the thread's messages with PumpUntil or PumpFor, and the tests confirm each call
 * comes on the starting thread. End drops every timer, so the count falls to 0 and later SetTimer
 * calls answer 0. A callback may kill its own timer.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "nimbo/System.h"
#include "ui/toolkit/BusyAnimation.h"
#include "ui/toolkit/PictureIds.h"
#include "ui/toolkit/TimerService.h"

namespace {

using nimbo::test::HeadlessUiTest;

using namespace std::chrono_literals;

TEST(TimerServiceTest, CallsOnTheOwnThreadAndStopsEveryTimerAtItsEnd) {
    nimbo::test::Watchdog watchdog(30s, "timer service");
    X::TimerService service;
    ASSERT_TRUE(service.Start(nullptr));
    const DWORD thread = GetCurrentThreadId();
    int fast = 0;
    int slow = 0;
    bool offThread = false;
    // offThread turns true if any call ever comes from a thread other than the one that started
    // the service.
    const int fastId = service.SetTimer(10, [&] {
        ++fast;
        offThread |= GetCurrentThreadId() != thread;
    });
    const int slowId = service.SetTimer(30, [&] { ++slow; });
    ASSERT_NE(fastId, 0);
    ASSERT_NE(slowId, fastId);
    ASSERT_TRUE(nimbo::test::PumpUntil([&] { return fast >= 5 && slow >= 1; }));
    EXPECT_FALSE(offThread);
    EXPECT_EQ(service.ActiveTimers(), 2u);
    service.End();
    EXPECT_EQ(service.ActiveTimers(), 0u);
    EXPECT_FALSE(service.IsRunning());
    const int fastAtEnd = fast;
    const int slowAtEnd = slow;
    nimbo::test::PumpFor(100ms);
    EXPECT_EQ(fast, fastAtEnd);
    EXPECT_EQ(slow, slowAtEnd);
    // After End a new timer is refused with 0, the value the ids above were asserted against.
    EXPECT_EQ(service.SetTimer(10, [] {}), 0);
}

TEST(TimerServiceTest, AClientMayStopItsOwnTimer) {
    nimbo::test::Watchdog watchdog(30s, "timer service");
    X::TimerService service;
    ASSERT_TRUE(service.Start(nullptr));
    int calls = 0;
    int id = 0;
    // id is assigned before any pump, so the callback kills its real id. One call in 100 ms of 10
    // ms ticks shows that killing from inside the callback stops later calls.
    id = service.SetTimer(10, [&] {
        ++calls;
        service.KillTimer(id);
    });
    nimbo::test::PumpFor(100ms);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(service.ActiveTimers(), 0u);
}

TEST_F(HeadlessUiTest, TheBusyAnimationStopsAfterItsRepeats) {
    X::BusyAnimation busy("busy");
    busy.Start(X::Pictures::kBusy, 4, 10, 2);
    EXPECT_TRUE(busy.IsRunning());
    ASSERT_TRUE(nimbo::test::PumpUntil([&] { return !busy.IsRunning(); }));
    // Once stopped, the animation is back on frame 0 and holds no timer in the global service.
    EXPECT_EQ(busy.Frame(), 0);
    EXPECT_EQ(X::gl::Timers().ActiveTimers(), 0u);
}

}  // namespace
