#include "app/wake_gate.h"

#include <utility>

WakeGate::WakeGate(std::function<void()> wake) : wakeUp(std::move(wake)) {}

void WakeGate::wake() {
    {
        std::lock_guard<std::mutex> held(lock);
        if (!open || !wakeUp) return;
        ++callsInFlight;
    }
    // Outside the lock: the wake-ups of several workers need not queue behind each other.
    wakeUp();
    std::lock_guard<std::mutex> held(lock);
    if (--callsInFlight == 0) lastCallReturned.notify_all();
}

void WakeGate::close() {
    std::unique_lock<std::mutex> held(lock);
    open = false;
    lastCallReturned.wait(held, [this] { return callsInFlight == 0; });
}
