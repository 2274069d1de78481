// The tournament as it stood with exactly the entries before one entry
// played, kept so that an error stop in the middle of that entry still
// leaves a save of everything played before it: the pool and the per-value
// counts of those entries' results alone, the entries before it done, the
// entry itself and those after it to play.
//
// With several runs at once, runs of later entries may end before the
// earliest unfinished entry does: their results wait beside the snapshot,
// and join it only once every entry before theirs is complete, so that a
// resume that plays those entries again never counts them twice.
//
// The match loop owns the snapshot of its schedule and passes it in. Use:
// takeEntrySnapshot(s, e) before the first run of the schedule, e being its
// first entry; noteRunOutcomes after every result applied to the pool;
// settleEntriesBefore(s, e) once every entry before e is complete; at an
// error stop, writeSnapshotSave(s, entryCount).
#pragma once

#include <cstdint>
#include <vector>

#include "persist/kept_bytes.h"
#include "persist/save_file.h"
#include "state/tournament_state.h"
#include "tuning/outcome_rule.h"

// Where a run's report lies in the log and its row in the per-run table.
struct RunSpans {
    ByteSpan log;
    ByteSpan table;
};

// A result applied to the record's pool, not yet to the snapshot.
struct NotedRun {
    int32_t entry = 0;
    char value[poolSlotChars] = {};
    int32_t slot = 0;  // where the value was in the record's pool: a first guess for the snapshot's
    RunOutcomes outcomes;
    RunSpans spans;
};

struct EntrySnapshot {
    bool taken = false;
    int32_t entry = 0;       // the MatchList entry about to be played
    int32_t poolCount = 0;   // occupied slots
    std::vector<char> pool;  // their texts, poolCount slots
    ValueTallies tallies;    // the per-value counts
    std::vector<NotedRun> waiting;  // results of this entry and later ones, in the order applied
    SaveRollback kept;              // the log and table as the snapshot counts them
};

// Copies the pool and the per-value tallies and notes `entry`, the MatchList
// index about to be played, and the lengths of the log and the per-run
// table; forgets every result noted.
void takeEntrySnapshot(EntrySnapshot& snapshot, int32_t entry);
// A run of `entry`, played with `value` (at `slot` of the record's pool once
// its result was applied), whose seats ended as `outcomes`, its report and
// row at `spans`: once its result joins the snapshot, they are kept in the
// save's log and table, in the order the snapshot took them.
void noteRunOutcomes(EntrySnapshot& snapshot, int32_t entry, const char* value, int32_t slot, const RunOutcomes& outcomes, const RunSpans& spans = {});
// Every entry before `entry` is complete: the results noted for them join
// the snapshot, in the order they were applied, and it moves on to `entry`.
void settleEntriesBefore(EntrySnapshot& snapshot, int32_t entry);
// Forgets the snapshot (the schedule is over, or a stop needs no save).
void dropEntrySnapshot(EntrySnapshot& snapshot);
// Puts the snapshot's pool back and writes the save and pool files through
// writeSaveFile, with the log and the per-run table taken back to the runs
// the snapshot counts (so, from the WorkDir, each complete or not at all; a save
// that cannot be written stops the program there with its own message).
// Gives false, writing nothing, when there is no snapshot or nothing at all
// had been played before the entry: a fresh start is the same tournament.
bool writeSnapshotSave(EntrySnapshot& snapshot, int32_t entryCount);
