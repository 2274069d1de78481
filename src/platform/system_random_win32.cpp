// The system's random source on Windows: the system's preferred generator.
#include "platform/clock_random.h"

#include <windows.h>
#include <bcrypt.h>

uint32_t systemRandom32() {
    uint32_t value = 0;
    if (BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&value), sizeof value, BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0)
        return value;
    uint64_t seed = clockSeed();
    return static_cast<uint32_t>(seed ^ (seed >> 32));
}
