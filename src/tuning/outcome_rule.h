// The tuning rule: how one seat of the robot under test changes the pool
// and the tallies. A win adds winReward copies of the value it was played
// with, a tie drawReward, a loss takes lossPenalty of them away; every seat
// is counted for the value.
#pragma once

#include <cstdint>

#include "state/tally_data.h"

// How the seats of the robot under test ended in one run, in seat order.
struct RunOutcomes {
    int count = 0;
    SeatOutcome seats[4] = {};
};

// One seat of the robot under test in `entry`: counted for the value at
// pickIndex, which it rewards or penalises.
void applySeatOutcome(int32_t entry, SeatOutcome outcome);
