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

// A pool other than the record's (the error save's snapshot) or the
// record's own: its block of poolSlotChars slots, the occupied ones, and the
// slot a run's value was picked from. The operations above act on the
// record's; these on the one given.
struct PoolSlots {
    char* slots;
    int32_t& count;
    int32_t& pick;
};
void pickValue(PoolSlots& pool, const char* value, int32_t slot);
void rewardValue(PoolSlots& pool, int16_t copies);
void penaliseValue(PoolSlots& pool, int16_t steps);
// True when the picked slot holds `value`.
bool holdsPicked(const PoolSlots& pool, const char* value);
// The text of the picked slot.
const char* pickedValue(const PoolSlots& pool);
