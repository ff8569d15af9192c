#include "app/transport.h"

#include <chrono>

double clockMs() {
    auto ns = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(ns).count()) /
           1000000.0;
}
void seekTo(int32_t) {}
void startPlayback() {}
void stopPlayback() {}
void updateWindowTitle() {}
void playbackTick(double) {}
std::string windowTitleText(int32_t, const std::string&, bool, int32_t, int32_t) {
    return "Kinetto";
}
