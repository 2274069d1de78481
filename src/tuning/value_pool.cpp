// Value pool operations on the flat block of fixed-width slots. A full pool
// is sorted at every report: the sort counts the copies of its few distinct
// values and writes the slots anew in ascending order, which gives the same
// pool as any sort, in two passes.
#include "tuning/value_pool.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/clock_random.h"
#include "state/tournament_state.h"

namespace {

char* slotOf(const PoolSlots& pool, int32_t k) { return pool.slots + static_cast<int64_t>(k) * poolSlotChars; }

bool sameValue(const PoolSlots& pool, int32_t a, int32_t b) { return std::strcmp(slotOf(pool, a), slotOf(pool, b)) == 0; }

// Removes slot k: the last occupied slot's text moves into it.
void removeSlot(PoolSlots& pool, int32_t k) {
    int32_t last = pool.count - 1;
    if (k != last) std::memcpy(slotOf(pool, k), slotOf(pool, last), poolSlotChars);
    pool.count = last;
}

// Another slot holding the value of slot k, or -1.
int32_t otherCopy(const PoolSlots& pool, int32_t k) {
    for (int32_t i = 0; i < pool.count; ++i)
        if (i != k && sameValue(pool, i, k)) return i;
    return -1;
}

struct Slot {
    char text[poolSlotChars];
};
static_assert(sizeof(Slot) == poolSlotChars);

// The distinct values of the pool with their copies, found through a small
// hash table, since a report's pool holds at most 40 of them.
class DistinctValues {
public:
    // Counts every occupied slot; false when there are more than 40 values.
    bool count() {
        for (int32_t k = 0; k < state.poolCount; ++k)
            if (!add(poolSlot(k))) return false;
        return true;
    }
    // Rewrites the occupied slots: every value's copies, values ascending.
    void rewriteInOrder() {
        Row* order[maxDistinctValues];
        for (int i = 0; i < rowCount_; ++i) order[i] = &rows_[i];
        std::sort(order, order + rowCount_, [](const Row* a, const Row* b) { return std::strcmp(a->text, b->text) < 0; });
        int32_t k = 0;
        for (int i = 0; i < rowCount_; ++i)
            for (int32_t n = 0; n < order[i]->copies; ++n) std::memcpy(poolSlot(k++), order[i]->text, poolSlotChars);
    }

private:
    struct Row {
        char text[poolSlotChars];  // zero-padded to the slot's width
        uint64_t head;             // its first 8 bytes, the terminator and what follows it zeroed
        std::size_t length;
        int32_t copies;
    };
    static constexpr int bucketBits = 7;  // 128 buckets, over three times the rows
    static constexpr uint64_t lowBits = 0x0101010101010101ull, highBits = 0x8080808080808080ull;

    // The first 8 bytes of a slot's text as a number, zeroed from its
    // terminator on, and the text's length: most values are told apart by
    // that number alone.
    static uint64_t headOf(const char* text, std::size_t& length) {
        uint64_t head;
        std::memcpy(&head, text, sizeof head);  // a slot has more than 8 bytes
        const uint64_t zeroBytes = (head - lowBits) & ~head & highBits;
        if (zeroBytes == 0) {
            length = 8 + strnlen(text + 8, poolSlotChars - 1 - 8);
            return head;
        }
        const int firstZero = std::countr_zero(zeroBytes) / 8;
        length = static_cast<std::size_t>(firstZero);
        return firstZero == 0 ? 0 : head & (~0ull >> (64 - 8 * firstZero));
    }

    static bool holds(const Row& row, uint64_t head, std::size_t length, const char* text) {
        return row.head == head && row.length == length && (length <= 8 || std::memcmp(row.text + 8, text + 8, length - 8) == 0);
    }

    bool add(const char* text) {
        std::size_t length = 0;
        const uint64_t head = headOf(text, length);
        if (last_ != nullptr && holds(*last_, head, length, text)) {
            ++last_->copies;
            return true;
        }
        const uint64_t mixed = (head ^ length) * 0x9E3779B97F4A7C15ull;
        for (std::size_t b = mixed >> (64 - bucketBits);; b = (b + 1) & ((1u << bucketBits) - 1)) {
            Row* row = bucket_[b];
            if (row == nullptr) return addRow(b, text, head, length);
            if (holds(*row, head, length, text)) {
                ++row->copies;
                last_ = row;
                return true;
            }
        }
    }

    bool addRow(std::size_t b, const char* text, uint64_t head, std::size_t length) {
        if (rowCount_ == maxDistinctValues) return false;
        Row& row = rows_[rowCount_++];
        std::memset(row.text, 0, sizeof row.text);
        std::memcpy(row.text, text, length);
        row.head = head;
        row.length = length;
        row.copies = 1;
        bucket_[b] = last_ = &row;
        return true;
    }

    Row rows_[maxDistinctValues];
    int rowCount_ = 0;
    Row* bucket_[1u << bucketBits] = {};
    Row* last_ = nullptr;
};

}  // namespace

PoolSlots recordPool() { return {state.valuePool.data(), state.poolCount}; }

const char* drawValue(int32_t& slot) {
    slot = nextRandom() % state.poolCount;
    return poolSlot(slot);
}

int32_t slotHolding(const char* value, int32_t slot) { return slotHolding(recordPool(), value, slot); }

int32_t slotHolding(const PoolSlots& pool, const char* value, int32_t slot) {
    if (holdsValue(pool, slot, value)) return slot;
    for (int32_t k = 0; k < pool.count; ++k)
        if (std::strcmp(slotOf(pool, k), value) == 0) return k;
    return slot;
}

bool holdsValue(const PoolSlots& pool, int32_t slot, const char* value) {
    return slot >= 0 && slot < pool.count && std::strcmp(slotOf(pool, slot), value) == 0;
}

const char* slotText(const PoolSlots& pool, int32_t slot) { return slotOf(pool, slot); }

void rewardValue(PoolSlots& pool, int32_t slot, int16_t copies) {
    // A full pool takes the copies that fit: the tournament goes on, and a
    // value can still gain ground as the losers give up copies.
    int32_t room = poolSlots - pool.count;
    int32_t added = copies < room ? copies : room;
    for (int32_t i = 0; i < added; ++i) {
        std::memcpy(slotOf(pool, pool.count), slotOf(pool, slot), poolSlotChars);
        ++pool.count;
    }
}

void penaliseValue(PoolSlots& pool, int32_t& slot, int16_t steps) {
    int32_t target = slot;
    for (int16_t i = 0; i < steps; ++i) {
        int32_t other = otherCopy(pool, target);
        if (other < 0) break;  // the value keeps its last copy
        removeSlot(pool, target);
        // The next copy to go: the one found, unless it was the last slot
        // and has just moved into the slot removed.
        target = other == pool.count ? target : other;
    }
    // A second seat of the robot under test in the same run acts on the
    // drawn value again, and the removals may have moved or freed its slot.
    slot = target;
}

void sortValues() {
    DistinctValues distinct;
    if (!distinct.count()) {
        // More distinct values than a report can show: the report stops, but
        // a save still writes the pool in order.
        Slot* slots = reinterpret_cast<Slot*>(state.valuePool.data());
        std::sort(slots, slots + state.poolCount, [](const Slot& a, const Slot& b) { return std::strcmp(a.text, b.text) < 0; });
        return;
    }
    distinct.rewriteInOrder();
}
