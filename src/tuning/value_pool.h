// The value pool: the multiset of candidate values of the tuned parameter,
// one slot per copy. Wins add copies of the drawn value, losses remove them.
#pragma once

#include <cstdint>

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
