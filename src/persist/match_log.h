// The match log, which keeps every game report of a tournament, and the
// user's counting program that reads it before every report.
#pragma once

#include <cstdint>

// Log set-up of one call of the match loop, with StartDir current: asks for
// a log when a counting program has none, opens the log and writes its
// header, which counts the matches of the runs per entry settled before.
void openMatchLog(int32_t entryCount);
// The open log's length in bytes, every report pushed to it; 0 without a log.
int64_t matchLogLength();
// Runs the counting program, if any, from StartDir; its result is ignored,
// except that a program that cannot be found is noted for tellCounterMissing.
void runCounter();
// Once in a tournament, after the first standings that met it: the line
// saying that the counting program was not found.
void tellCounterMissing();
