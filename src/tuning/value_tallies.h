// Per-value tallies: how every seat of the robot under test ended, counted
// for the value it was played with, across both phases and across a save.
// Also the 95 % Wilson score interval of a value's share of wins and the
// text of a share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "state/fixed_text.h"
#include "state/tally_data.h"

// Counts in `tallies` (the record's, or the error save's snapshot) one seat
// of the robot under test for the value the run was played with, in the
// entry `stratum` (StratumKey). Takes both as arguments: the
// run's own, whatever was drawn or played since.
void tallySeat(ValueTallies& tallies, std::string_view value, std::string_view stratum, SeatOutcome outcome);
// The counts of `stratum` in `tally`, made when there are none yet.
OutcomeCounts& stratumOf(ValueTally& tally, std::string_view stratum);

// A share of wins with its 95 % Wilson score interval, as fractions 0 to 1.
struct WinShare {
    bool known = false;  // false when no seat was played: no share, no interval
    double share = 0;
    double low = 0;
    double high = 0;
};
WinShare winShare(int32_t wins, int32_t seats);

// A fraction as a percent with one decimal and a dot ("37.5"), the same in every locale.
std::string percentText(double fraction);

// Seats a value needs before the verdict compares with it.
constexpr int32_t verdictMinSeats = 30;
