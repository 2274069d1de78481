// The standings' files in StartDir, rewritten at every refresh and at the
// end: the report (reportFileName, .sco by default) and the per-value
// results, <tournamentName>.csv and <tournamentName>.svg.
#pragma once

#include <cstdint>

// The report, every value line of it; false when it cannot be created or written.
bool writeReportFile(int32_t entryCount);
// Writes both files in the current directory (StartDir), each through a
// temporary file and a rename. False when they could not be written.
bool writeValueResults();
