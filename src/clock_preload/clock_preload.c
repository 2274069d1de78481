/* Preloaded into the game's process alone: its time() gives the real time
 * plus the whole seconds in TORNIX_CLOCK_OFFSET, which Tornix raises at every
 * run of a tournament, so that a game seeding from time() plays a battle of
 * its own each run while its clock still moves on. With TORNIX_CLOCK_START,
 * the real second the run was launched in, the first call gives that second
 * plus the offset however late it comes, and later calls move on from it:
 * runs started side by side then never meet in one second. The first call also
 * leaves an empty file at the path in TORNIX_CLOCK_MARK: the sign, for
 * Tornix, that the game's own clock went through here. */
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

/* A whole decimal number from the environment; false, and nothing taken,
 * for any other setting. */
static int wholeSetting(const char *name, long long *value) {
    const char *text = getenv(name);
    if (text == NULL || *text == '\0') return 0;
    char *end = NULL;
    long long read = strtoll(text, &end, 10);
    if (*end != '\0') return 0;
    *value = read;
    return 1;
}

/* What the first call adds to the real second it reads, kept for every
 * later call; no offset at all, rather than part of one, when the setting
 * is not a whole decimal number. */
static time_t shiftFrom(time_t firstSecond) {
    long long offset = 0, start = 0;
    if (!wholeSetting("TORNIX_CLOCK_OFFSET", &offset)) return 0;
    if (!wholeSetting("TORNIX_CLOCK_START", &start)) return (time_t)offset;
    return (time_t)(start + offset - (long long)firstSecond);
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
    static int anchored = 0;
    static time_t shift = 0;
    if (clock_gettime(CLOCK_REALTIME, &now) == 0) {
        if (!anchored) {
            anchored = 1;
            shift = shiftFrom(now.tv_sec);
        }
        seconds = now.tv_sec + shift;
    }
    if (result != NULL) *result = seconds;
    return seconds;
}
