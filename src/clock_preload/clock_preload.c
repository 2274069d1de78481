/* Preloaded into the game's process alone: its time() gives the real time
 * plus the whole seconds in TORNIX_CLOCK_OFFSET, which Tornix raises at every
 * run of a tournament, so that a game seeding from time() plays a battle of
 * its own each run while its clock still moves on. */
#include <stdlib.h>
#include <time.h>

/* No offset at all, rather than part of one, when the setting is not a
 * whole decimal number. */
static time_t offsetSeconds(void) {
    const char *text = getenv("TORNIX_CLOCK_OFFSET");
    if (text == NULL || *text == '\0') return 0;
    char *end = NULL;
    long long value = strtoll(text, &end, 10);
    return *end == '\0' ? (time_t)value : 0;
}

/* The real clock is read through clock_gettime, so that no lookup of the
 * next time() is needed and none can find this one again. */
time_t time(time_t *result) {
    struct timespec now;
    time_t seconds = (time_t)-1;
    if (clock_gettime(CLOCK_REALTIME, &now) == 0) seconds = now.tv_sec + offsetSeconds();
    if (result != NULL) *result = seconds;
    return seconds;
}
