// The calendar clock and the program's one pseudo-random generator.
#pragma once

#include <cstdint>

// Calendar time in seconds.
int64_t calendarSeconds();
// A 64-bit seed from the clocks (calendar and monotonic, in nanoseconds), for
// generators that must differ from one start to the next, even within a second.
uint64_t clockSeed();

// 32 bits from the system's random source, for choices that must differ
// between tournaments started at the same moment; the clocks when the source
// cannot be read.
uint32_t systemRandom32();

// Seconds of a clock that only moves forward, for rates and time left.
double steadySeconds();

// The generator: next = next * 1103515245 + 12345 (mod 2^32), and each
// number is (next / 65536) % 32768, so a seed fixes the whole sequence.
void seedRandom(uint32_t seed);
// Next number, 0 to 32767.
int nextRandom();
