#include "tuning/outcome_rule.h"

#include "state/match_list_data.h"
#include "state/tournament_state.h"
#include "tuning/value_pool.h"
#include "tuning/value_tallies.h"

void applySeatOutcome(int32_t entry, SeatOutcome outcome) {
    tallySeat(poolSlot(state.pickIndex), entryRobots(entry), outcome);
    if (outcome == SeatOutcome::win) rewardValue(state.winReward);
    else if (outcome == SeatOutcome::tie) rewardValue(state.drawReward);
    else penaliseValue(state.lossPenalty);
}
