// Calendar time and the fixed linear congruential generator, so that a test
// that seeds it knows every number the tournament will draw.
#include "platform/clock_random.h"

#include <ctime>

namespace {
uint32_t randomState = 1;
}

int64_t calendarSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

void seedRandom(uint32_t seed) { randomState = seed; }

int nextRandom() {
    randomState = randomState * 1103515245u + 12345u;
    return static_cast<int>((randomState / 65536u) % 32768u);
}
