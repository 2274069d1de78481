/* A game of the test's own that asks each of a C runtime's clocks once,
 * built against one runtime DLL or another: "time _time32 _time64". */
#include <stdio.h>
#include <time.h>

int main(void) {
    const long long plain = (long long)time(NULL);
    const long long narrow = (long long)_time32(NULL);
    const long long wide = (long long)_time64(NULL);
    printf("%lld %lld %lld\n", plain, narrow, wide);
    return 0;
}
