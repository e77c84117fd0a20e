#include "shared/platform/BoundedCall.h"
#include "tests/support/TimeBounds.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;

// At once, not at the wait's next look at the clock: three of up to fifty
// calls that return as soon as the wait lets them must end well before that
// look (20 ms). The test phases share the machine, which may hold some calls
// up; a wait that only looks, woken now and then by another event, passes
// one at most.
TEST(CallWithin, aCallThatReturnsGivesItsResultAsSoonAsItReturns)
{
    constexpr int kQuickOnesNeeded = 3;
    int quick = 0;
    for (int round = 0; round < 50 && quick < kQuickOnesNeeded; ++round) {
        std::atomic<bool> released{false};
        QElapsedTimer sinceReleased;
        QTimer::singleShot(0, [&] {
            sinceReleased.start();
            released = true;
        });
        const auto result = platform::callWithin(
            [&] {
                while (!released)
                    std::this_thread::yield();
                return std::int32_t{7};
            },
            60s);
        if (sinceReleased.nsecsElapsed() / 1000000 < atMostMs(0, 12))
            ++quick;
        EXPECT_EQ(result, std::optional<std::int32_t>(7));
    }
#ifndef _WIN32
    // Under Wine beside the other test phases a round takes 40 ms and more,
    // whatever the wait does: the same Qt code is held to it here.
    EXPECT_EQ(quick, kQuickOnesNeeded); // the old wait: none
#endif
}

TEST(CallWithin, whatACallRaisesReachesTheCaller)
{
    try {
        platform::callWithin([]() -> std::int32_t { throw std::runtime_error("sem relógio"); }, 60s);
        FAIL() << "nothing raised";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "sem relógio");
    }
}

// The call sees the event handled: the wait processed it.
TEST(CallWithin, eventsAreHandledWhileItWaits)
{
    std::atomic<bool> handled{false};
    QTimer::singleShot(0, [&] { handled = true; });
    const auto result = platform::callWithin(
        [&] {
            while (!handled)
                std::this_thread::sleep_for(5ms);
            return std::int32_t{1};
        },
        60s);
    EXPECT_EQ(result, std::optional<std::int32_t>(1));
}

// Given up on after the bound, the call is left running, not stopped: here it
// ends once the test lets it, and what it shares stays valid until then.
TEST(CallWithin, aCallThatDoesNotReturnIsGivenUpOnAfterTheBoundAndLeftRunning)
{
    auto release = std::make_shared<std::promise<void>>();
    const std::shared_future<void> released = release->get_future().share();
    const auto ended = std::make_shared<std::atomic<bool>>(false);
    QElapsedTimer timer;
    timer.start();
    const auto result = platform::callWithin(
        [released, ended] {
            released.wait();
            *ended = true;
            return std::int32_t{7};
        },
        300ms);
    EXPECT_FALSE(result);
    EXPECT_GE(timer.elapsed(), 300);
    EXPECT_LT(timer.elapsed(), atMostMs(300, 1000));
    EXPECT_FALSE(*ended);
    release->set_value();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended->load(); }, 30000));
}

// The collector's window closed during a call (the application told to quit)
// while the call goes on: the wait neither burns a processor nor stops
// handling the events of what is left (timers, the boxes that close by
// themselves). Windows' clock() counts time, not the processor's.
TEST(CallWithin, aWindowClosedDuringTheCallNeitherSpinsNorStopsEvents)
{
    QWidget window;
    window.show();
    std::optional<std::int32_t> result;
    double cpuSeconds = 0;
    int ticksAfterClose = 0;
    QTimer::singleShot(0, [&] {
        bool closed = false;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { ticksAfterClose += closed ? 1 : 0; });
        tick.start(10);
        QTimer::singleShot(50, [&] {
            window.close();
            closed = true;
        });
        const std::clock_t before = std::clock();
        result = platform::callWithin(
            [] {
                std::this_thread::sleep_for(1s);
                return std::int32_t{7};
            },
            60s);
        cpuSeconds = double(std::clock() - before) / CLOCKS_PER_SEC;
    });
    QApplication::exec();
    EXPECT_EQ(result, std::optional<std::int32_t>(7));
#ifndef _WIN32
    EXPECT_LT(cpuSeconds, 0.5) << "the wait spun";
#else
    (void)cpuSeconds;
#endif
    EXPECT_GT(ticksAfterClose, 20) << "events stopped being handled";
}
