// The value pool: the multiset of candidate values of the tuned parameter,
// one slot per copy. Wins add copies of the drawn value, losses remove them.
#pragma once

#include <cstdint>

// Appends every value of tournamentName + ".mem" (".mes" when resuming) to
// the pool. Ends the program when the file is missing or not a regular file,
// empty, holds a value of more than 20 characters, a NUL byte, a "<", ">",
// "|" or backslash, more than 40 distinct values or more values than the
// pool has slots.
void loadValueFile(bool resume);
// Draws a random occupied slot into pickIndex and gives its value.
const char* drawValue();
// Points pickIndex at a slot holding `value`: `slot` while it still holds
// it, else the first that does (slots move while other runs' results apply).
void pickValue(const char* value, int32_t slot);
// Appends `copies` copies of the drawn value, as many as fit in the 19000
// slots; a full pool takes none.
void rewardValue(int16_t copies);
// Removes up to `steps` copies of the drawn value, never its last one, and
// leaves pickIndex on one of its remaining copies.
void penaliseValue(int16_t steps);
// Sorts the occupied slots in ascending unsigned byte order.
void sortValues();
// Sorts the pool and writes it, one value a line, to `path`. False when the
// file cannot be created or written.
bool writeValueLines(const char* path);
