// The system's random source on POSIX: /dev/urandom.
#include "platform/clock_random.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

// Gives four bytes read from the device; when it cannot be opened or yields fewer, a clock seed
// with its halves xored together stands in.
uint32_t systemRandom32() {
    uint32_t value = 0;
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ssize_t n;
        do n = read(fd, &value, sizeof value);
        while (n < 0 && errno == EINTR);
        ::close(fd);
        if (n == static_cast<ssize_t>(sizeof value)) return value;
    }
    uint64_t seed = clockSeed();
    return static_cast<uint32_t>(seed ^ (seed >> 32));
}

