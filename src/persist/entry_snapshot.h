// The tournament as it stood when an entry began, kept so that an error stop
// in the middle of that entry still leaves a save of everything played
// before it: the pool as it was then, the entries before it done, the entry
// itself and those after it to play.
//
// Use: takeEntrySnapshot(e) just before the first run of entry e; at an
// error stop, writeSnapshotSave(entryCount). When several entries are under
// way at once, the snapshot to keep is the one of the earliest unfinished
// entry (take it when that entry becomes the earliest unfinished one).
#pragma once

#include <cstdint>

// Copies the pool and the per-value tallies and notes `entry`, the MatchList
// index about to be played.
void takeEntrySnapshot(int32_t entry);
// Forgets the snapshot (the schedule is over, or a stop needs no save).
void dropEntrySnapshot();
// Puts the snapshot's pool back and writes the save and pool files through
// writeSaveFile (so, from the WorkDir, each complete or not at all; a save
// that cannot be written stops the program there with its own message).
// Gives false, writing nothing, when there is no snapshot or nothing at all
// had been played before the entry: a fresh start is the same tournament.
bool writeSnapshotSave(int32_t entryCount);
