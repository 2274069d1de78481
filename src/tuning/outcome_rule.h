// The tuning rule: how one seat of the robot under test changes the pool
// and the tallies. A win adds winReward copies of the value it was played
// with, a tie drawReward, a loss takes lossPenalty of them away; every seat
// is counted for the value.
#pragma once

#include <cstdint>
#include <string_view>

#include "state/tally_data.h"
#include "tuning/value_pool.h"

// How the seats of the robot under test ended in one run, in seat order.
struct RunOutcomes {
    int count = 0;
    SeatOutcome seats[4] = {};
};

// One seat of the robot under test in `entry`: counted for the value at
// `slot` of the record's pool, which it rewards or penalises; `slot` is left
// on a copy of the value (a penalty may move it).
void applySeatOutcome(int32_t entry, int32_t& slot, SeatOutcome outcome);
// The rule itself, on any pool and tallies: the seat, played in the entry
// `stratum` names (StratumKey), counts for the value at `slot` of `pool`
// and rewards or penalises it there.
void applyOutcome(PoolSlots& pool, int32_t& slot, ValueTallies& tallies, std::string_view stratum, SeatOutcome outcome);
