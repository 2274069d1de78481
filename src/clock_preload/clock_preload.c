/* Preloaded into the game's process alone: its time() gives the real time
 * plus the whole seconds in TORNIX_CLOCK_OFFSET, which Tornix raises at every
 * run of a tournament, so that a game seeding from time() plays a battle of
 * its own each run while its clock still moves on. The first call also
 * leaves an empty file at the path in TORNIX_CLOCK_MARK: the sign, for
 * Tornix, that the game's own clock went through here. */
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

/* No offset at all, rather than part of one, when the setting is not a
 * whole decimal number. */
static time_t offsetSeconds(void) {
    const char *text = getenv("TORNIX_CLOCK_OFFSET");
    if (text == NULL || *text == '\0') return 0;
    char *end = NULL;
    long long value = strtoll(text, &end, 10);
    return *end == '\0' ? (time_t)value : 0;
}

/* Once per process; the game sees no errno of ours. */
static void leaveMark(void) {
    static int marked = 0;
    if (marked) return;
    marked = 1;
    const char *path = getenv("TORNIX_CLOCK_MARK");
    if (path == NULL || *path == '\0') return;
    int saved = errno;
    int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) close(fd);
    errno = saved;
}

/* The real clock is read through clock_gettime, so that no lookup of the
 * next time() is needed and none can find this one again. */
time_t time(time_t *result) {
    struct timespec now;
    time_t seconds = (time_t)-1;
    leaveMark();
    if (clock_gettime(CLOCK_REALTIME, &now) == 0) seconds = now.tv_sec + offsetSeconds();
    if (result != NULL) *result = seconds;
    return seconds;
}
