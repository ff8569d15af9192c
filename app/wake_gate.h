#pragma once
// The main loop's wake-up as other threads call it (a decode worker that finished a frame, the
// folder watch that noticed a file), behind a gate the main thread closes before it tears down
// what the wake-up calls into: the window library, whose wake-up from a thread while it is
// being terminated is undefined behaviour. A worker left decoding at quit may finish at any
// moment, so the gate, not the order of the shutdown, keeps it out.

#include <condition_variable>
#include <functional>
#include <mutex>

class WakeGate {
public:
    explicit WakeGate(std::function<void()> wakeUp);
    WakeGate(const WakeGate&) = delete;
    WakeGate& operator=(const WakeGate&) = delete;

    // Any thread: runs the wake-up unless the gate is closed. Calls may overlap.
    void wake();
    // Closes the gate: waits for the wake-ups in flight to return; none runs afterwards. Must
    // not be called from inside the wake-up.
    void close();

private:
    const std::function<void()> wakeUp;
    std::mutex lock;
    std::condition_variable lastCallReturned;
    bool open = true;
    int callsInFlight = 0;
};
