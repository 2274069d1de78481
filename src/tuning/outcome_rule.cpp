/*
 * Counts one seat's outcome for its value, then adds or removes copies by the amounts in the
 * global state; applySeatOutcome runs this rule on the record's own pool and tallies.
 */
#include "tuning/outcome_rule.h"

#include "state/match_list_data.h"
#include "state/tournament_state.h"
#include "tuning/value_pool.h"
#include "tuning/value_tallies.h"

void applySeatOutcome(int32_t entry, int32_t& slot, SeatOutcome outcome) {
    PoolSlots pool = recordPool();
    applyOutcome(pool, slot, state.valueTallies, entryRobots(entry), outcome);
}

void applyOutcome(PoolSlots& pool, int32_t& slot, ValueTallies& tallies, std::string_view stratum, SeatOutcome outcome) {
    // Tallied first, while the slot still points at the value played: a penalty may move it.
    tallySeat(tallies, slotText(pool, slot), stratum, outcome);
    if (outcome == SeatOutcome::win) rewardValue(pool, slot, state.winReward);
    else if (outcome == SeatOutcome::tie) rewardValue(pool, slot, state.drawReward);
    else penaliseValue(pool, slot, state.lossPenalty);
}
