// The snapshot is a second pool block, filled up to poolCount at every
// entry start (a copy of at most 399000 bytes next to a game run), and the
// per-value tallies, so that the save's counts match its pool.
#include "persist/entry_snapshot.h"

#include <cstring>
#include <vector>

#include "persist/save_file.h"
#include "state/arith.h"
#include "state/tournament_state.h"

namespace {

struct EntrySnapshot {
    bool taken = false;
    int32_t entry = 0;       // the MatchList entry about to be played
    int32_t poolCount = 0;   // occupied slots then
    std::vector<char> pool;  // their texts, poolCount slots
    ValueTallies tallies;    // the per-value counts then
} snapshot;

}  // namespace

void takeEntrySnapshot(int32_t entry) {
    if (snapshot.pool.size() != static_cast<std::size_t>(valuePoolBytes)) snapshot.pool.assign(valuePoolBytes, '\0');
    snapshot.entry = entry;
    snapshot.poolCount = state.poolCount;
    std::memcpy(snapshot.pool.data(), state.valuePool, static_cast<std::size_t>(state.poolCount) * poolSlotChars);
    snapshot.tallies = state.valueTallies;
    snapshot.taken = true;
}

void dropEntrySnapshot() { snapshot.taken = false; }

bool writeSnapshotSave(int32_t entryCount) {
    if (!snapshot.taken || add32(state.matchesBefore, snapshot.entry) == 0) return false;
    snapshot.taken = false;
    std::memcpy(state.valuePool, snapshot.pool.data(), static_cast<std::size_t>(snapshot.poolCount) * poolSlotChars);
    state.poolCount = snapshot.poolCount;
    state.valueTallies = snapshot.tallies;
    // A save lists the entries after matchIndex as remaining: the one before
    // the snapshot's entry is the last one done.
    state.matchIndex = sub32(snapshot.entry, 1);
    writeSaveFile(entryCount);
    return true;
}
