// Calendar time and the fixed linear congruential generator, so that a test
// that seeds it knows every number the tournament will draw.
#include "platform/clock_random.h"

#include <chrono>
#include <ctime>

namespace {
uint32_t randomState = 1;
}

int64_t calendarSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

uint64_t clockSeed() {
    auto calendar = std::chrono::system_clock::now().time_since_epoch();
    auto monotonic = std::chrono::steady_clock::now().time_since_epoch();
    uint64_t a = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(calendar).count());
    uint64_t b = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(monotonic).count());
    return a ^ (b * 0x9e3779b97f4a7c15ull);
}

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void seedRandom(uint32_t seed) { randomState = seed; }

int nextRandom() {
    randomState = randomState * 1103515245u + 12345u;
    return static_cast<int>((randomState / 65536u) % 32768u);
}
