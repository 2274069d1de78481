// The snapshot is a second pool block and the per-value tallies, on which
// the results of the complete entries are applied a second time, by the same
// rules as on the live pool, so that the save's counts match its pool.
#include "persist/entry_snapshot.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "persist/match_log.h"
#include "persist/run_table.h"
#include "persist/save_file.h"
#include "state/arith.h"
#include "state/match_list_data.h"
#include "state/tournament_state.h"
#include "tuning/value_pool.h"

namespace {

// The rule of the live pool, applied to the snapshot's own pool and tallies.
void applyToSnapshot(EntrySnapshot& snapshot, const NotedRun& run) {
    PoolSlots pool{snapshot.pool.data(), snapshot.poolCount};
    int32_t slot = slotHolding(pool, run.value, run.slot);
    // Every value keeps a copy in any pool played from the same start.
    if (!holdsValue(pool, slot, run.value)) return;
    const std::string stratum = entryRobots(run.entry);
    for (int k = 0; k < run.outcomes.count; ++k) applyOutcome(pool, slot, snapshot.tallies, stratum, run.outcomes.seats[k]);
}

void keepSpans(EntrySnapshot& snapshot, const NotedRun& run) {
    addSpan(snapshot.kept.log, run.spans.log);
    addSpan(snapshot.kept.table, run.spans.table);
    ++snapshot.kept.runsKept;
}

}  // namespace

void takeEntrySnapshot(EntrySnapshot& snapshot, int32_t entry) {
    if (snapshot.pool.size() != static_cast<std::size_t>(valuePoolBytes)) snapshot.pool.assign(valuePoolBytes, '\0');
    snapshot.entry = entry;
    snapshot.poolCount = state.poolCount;
    std::memcpy(snapshot.pool.data(), state.valuePool.data(), static_cast<std::size_t>(state.poolCount) * poolSlotChars);
    snapshot.tallies = state.valueTallies;
    snapshot.waiting.clear();
    snapshot.kept = SaveRollback{};
    snapshot.kept.logStart = matchLogLength();
    snapshot.kept.tableStart = runTableLength();
    snapshot.kept.rowsStart = state.runsInTable;
    snapshot.taken = true;
    ++state.schedulesBegun;
}

void noteRunOutcomes(EntrySnapshot& snapshot, int32_t entry, const char* value, int32_t slot, const RunOutcomes& outcomes, const RunSpans& spans) {
    if (!snapshot.taken) return;
    NotedRun run;
    run.entry = entry;
    std::memcpy(run.value, value, sizeof run.value);
    run.value[poolSlotChars - 1] = '\0';
    run.slot = slot;
    run.outcomes = outcomes;
    run.spans = spans;
    snapshot.waiting.push_back(run);
}

void settleEntriesBefore(EntrySnapshot& snapshot, int32_t entry) {
    if (!snapshot.taken || entry <= snapshot.entry) return;
    for (const NotedRun& run : snapshot.waiting)
        if (run.entry < entry) {
            applyToSnapshot(snapshot, run);
            keepSpans(snapshot, run);
        }
    std::erase_if(snapshot.waiting, [entry](const NotedRun& run) { return run.entry < entry; });
    snapshot.entry = entry;
}

void dropEntrySnapshot(EntrySnapshot& snapshot) {
    snapshot.taken = false;
    snapshot.waiting.clear();
    snapshot.kept = SaveRollback{};
}

// Nothing played before the failing entry: a fresh start is the same
// tournament. Not so in the 4vs4 phase of a two-phase run, whose pool holds
// the whole Face2Face phase even before its first entry is done (the phase
// is not told by the mode, which the log's header may have cleared).
bool nothingToKeep(const EntrySnapshot& snapshot) { return add32(state.matchesBefore, snapshot.entry) == 0 && state.schedulesBegun == 1; }

bool writeSnapshotSave(EntrySnapshot& snapshot, int32_t entryCount) {
    if (!snapshot.taken || nothingToKeep(snapshot)) return false;
    snapshot.taken = false;
    std::memcpy(state.valuePool.data(), snapshot.pool.data(), static_cast<std::size_t>(snapshot.poolCount) * poolSlotChars);
    state.poolCount = snapshot.poolCount;
    state.valueTallies = snapshot.tallies;
    // A save lists the entries after matchIndex as remaining: the one before
    // the snapshot's entry is the last one done.
    state.matchIndex = sub32(snapshot.entry, 1);
    writeSaveFile(entryCount, &snapshot.kept);
    return true;
}
