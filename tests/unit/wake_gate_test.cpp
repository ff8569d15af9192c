// When quitting gave up on a decode in flight, the detached worker could still call the window
// library's wake-up while the main thread terminated the library: undefined behaviour, however
// rare. The wake-up goes through a gate that the main thread closes before it terminates the
// library; closing waits for the wake-ups in flight. Run under ThreadSanitizer too.
#include "app/wake_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr auto patience = std::chrono::seconds(5);

}  // namespace

TEST(WakeGate, ClosingWaitsForTheWakeUpInFlightAndLetsNoneInAfter) {
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> torndown{false};
    std::atomic<int> wakeUps{0};
    std::atomic<int> wakeUpsAfterTeardown{0};
    bool first = true;
    WakeGate gate([&] {
        if (torndown) ++wakeUpsAfterTeardown;
        ++wakeUps;
        if (first) {  // only the worker's call below holds on
            first = false;
            entered.set_value();
            released.wait();
        }
    });

    std::thread worker([&] { gate.wake(); });
    ASSERT_EQ(entered.get_future().wait_for(patience), std::future_status::ready);
    auto closing = std::async(std::launch::async, [&] {
        gate.close();
        torndown = true;  // what the main thread does once the gate is closed
    });
    EXPECT_EQ(closing.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout)
        << "the gate closed while a wake-up was still inside the library";
    release.set_value();
    ASSERT_EQ(closing.wait_for(patience), std::future_status::ready);
    worker.join();

    gate.wake();
    std::thread late([&] { gate.wake(); });
    late.join();
    EXPECT_EQ(wakeUps.load(), 1);
    EXPECT_EQ(wakeUpsAfterTeardown.load(), 0);
}

// Workers waking the loop as fast as they can while the main thread closes the gate and tears
// down: no wake-up runs once close() has returned.
TEST(WakeGate, NoWakeUpAfterCloseReturnsWhileManyThreadsWake) {
    for (int round = 0; round < 20; ++round) {
        std::atomic<bool> torndown{false};
        std::atomic<int> afterTeardown{0};
        std::atomic<int> wakeUps{0};
        WakeGate gate([&] {
            ++wakeUps;
            std::this_thread::yield();  // a wake-up takes a moment, as the library's does
            if (torndown) ++afterTeardown;
        });
        std::atomic<bool> stop{false};
        std::vector<std::thread> workers;
        for (int i = 0; i < 4; ++i)
            workers.emplace_back([&] {
                while (!stop) gate.wake();
            });
        while (wakeUps.load() < 50) std::this_thread::yield();
        gate.close();
        torndown = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        stop = true;
        for (std::thread& worker : workers) worker.join();
        EXPECT_EQ(afterTeardown.load(), 0) << "round " << round;
    }
}
