#include "tuning/outcome_rule.h"

#include "state/match_list_data.h"
#include "state/tournament_state.h"
#include "tuning/value_pool.h"
#include "tuning/value_tallies.h"

void applySeatOutcome(int32_t entry, SeatOutcome outcome) {
    PoolSlots pool{state.valuePool, state.poolCount, state.pickIndex};
    applyOutcome(pool, state.valueTallies, entryRobots(entry), outcome);
}

void applyOutcome(PoolSlots& pool, ValueTallies& tallies, std::string_view stratum, SeatOutcome outcome) {
    tallySeat(tallies, pickedValue(pool), stratum, outcome);
    if (outcome == SeatOutcome::win) rewardValue(pool, state.winReward);
    else if (outcome == SeatOutcome::tie) rewardValue(pool, state.drawReward);
    else penaliseValue(pool, state.lossPenalty);
}
