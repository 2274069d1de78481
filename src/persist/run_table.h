// The per-run table <tournamentName>.partite.csv: one row per run whose
// result was applied, in that order, for the user's own tools. Kept across
// save and resume; an error stop's save takes it back to the runs it counts,
// as it does the log. It is no part of the log, which a counting program reads.
#pragma once

#include <cstdint>
#include <string>

#include "persist/kept_bytes.h"
#include "tuning/outcome_rule.h"

// The table's extension.
constexpr const char* runTableExtension = ".partite.csv";
// Its header row, without the line end.
constexpr const char* runTableHeader = "partita,fase,incontro,robot,valore,esito,secondo";

// With StartDir current, once per call of the match loop: a new table, with
// its header, when `fresh` (a new tournament), else the table goes on, cut
// back first to the length its save kept. Stops the program (fatalStop)
// when it cannot be opened.
void openRunTable(bool fresh);

// One applied run: the entry it played, its robots in seat order, the
// value, how the robot under test ended and the clock second it saw. The
// seats and the value are the caller's (the match loop's run), read only
// during the call.
struct TableRun {
    int32_t entry = 0;
    const uint8_t* seats = nullptr;
    const char* value = "";
    RunOutcomes outcomes;
    int64_t clockSecond = 0;
};
// Adds its row; gives where the row lies in the file. Stops the program
// (fatalStop) when it cannot be written.
ByteSpan addRunRow(const TableRun& run);
// The row of `run` as written, with its CR LF.
std::string runRowText(int64_t number, const TableRun& run);
// Pushes the rows to the file, at every refresh. Stops the program on failure.
void flushRunTable();
// True while the table is open, from openRunTable to closeRunTable.
bool runTableOpen();
// True while it is open and every row so far is pushed to the file; false
// once a write to it failed.
bool runTableWritable();
// The table's length in bytes, every row pushed; 0 when it is not open.
int64_t runTableLength();
// Closes the table at the end of a schedule. Stops the program on failure.
void closeRunTable();
