// The value pool: the multiset of candidate values of the tuned parameter,
// one slot per copy. Wins add copies of the drawn value, losses remove them.
#pragma once

#include <cstdint>

// Every operation takes the slot of the value it acts on, the one a run's
// value was drawn from (its caller keeps it): the record holds no slot.

// Draws a random occupied slot into `slot` and gives its value.
const char* drawValue(int32_t& slot);
// A slot holding `value`: `slot` while it still holds it, else the first
// that does (slots move while other runs' results apply); `slot` itself
// when none does.
int32_t slotHolding(const char* value, int32_t slot);
// Sorts the occupied slots in ascending unsigned byte order.
void sortValues();

// A pool other than the record's (the error save's snapshot) or the
// record's own: its block of poolSlotChars slots and the occupied ones. The
// operations above act on the record's; these on the one given.
struct PoolSlots {
    char* slots;
    int32_t& count;
};
// The record's pool.
PoolSlots recordPool();
int32_t slotHolding(const PoolSlots& pool, const char* value, int32_t slot);
// Appends `copies` copies of the value at `slot`, as many as fit in the
// 19000 slots; a full pool takes none.
void rewardValue(PoolSlots& pool, int32_t slot, int16_t copies);
// Removes up to `steps` copies of the value at `slot`, never its last one,
// and leaves `slot` on one of its remaining copies.
void penaliseValue(PoolSlots& pool, int32_t& slot, int16_t steps);
// True when `slot` is occupied and holds `value`.
bool holdsValue(const PoolSlots& pool, int32_t slot, const char* value);
// The text of `slot`.
const char* slotText(const PoolSlots& pool, int32_t slot);
