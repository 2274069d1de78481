// The standings shown and written during a schedule and at its end: the
// counting program, the report file, the per-value results and the screen.
#pragma once

#include <cstdint>

// The refresh during a schedule: counting program, report file (only with
// "D="), screen. Called and returning with the WorkDir current.
void refreshReport(int32_t entryCount);
// The report at the end of a schedule, always written to the report file.
void finalReport(int32_t entryCount);
