// The tallies' plain data: how the seats of the robot under test ended,
// counted per value and per entry met. The tournament record holds them;
// the arithmetic over them is the tuning's (tuning/value_tallies.h).
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "state/fixed_text.h"

// The text of a value of the pool: a value of a .mem (at most 20
// characters) or a grid's cell, up to 4 values of 20 characters joined by
// commas, and the terminator.
constexpr std::size_t valueTextBytes = 84;
using ValueText = FixedText<valueTextBytes>;

// How one seat ended, as the reward rules read it: a win, else a tie, else a loss.
enum class SeatOutcome { win, tie, loss };

// Seats counted by how they ended.
struct OutcomeCounts {
    int32_t wins = 0;
    int32_t ties = 0;
    int32_t losses = 0;

    int32_t seats() const;
    void add(SeatOutcome outcome);
};

// The robots of one MatchList entry in ascending order, joined by '-'
// ("0-3", "0-2-7-11"): the opponents a value met, one stratum of its
// balanced win rate. It names the same robots after a resume and in both phases.
using StratumKey = FixedText<16>;

// The seats played with one value against the robots of one entry.
struct StratumTally {
    StratumKey entry;      // the entry's robots
    OutcomeCounts counts;  // the seats played with the value in it
};

// The seats played with one value of the pool, in all and per entry met.
struct ValueTally {
    ValueText value;                    // the value's text, as in a pool slot
    OutcomeCounts total;                // every seat played with it
    std::vector<StratumTally> strata;   // per entry met, in the order first met
};

// The tallies of a tournament: one record per value played, in the order in
// which each was first played. Lives in the tournament record.
struct ValueTallies {
    std::vector<ValueTally> values;

    // The record of `value`, or null when it has not been played.
    const ValueTally* find(std::string_view value) const;
    // The record of `value`, made when there is none yet.
    ValueTally& recordOf(std::string_view value);
};

// The tallies by value, for a pass over many values (a grid's thousands of
// cells): made from the tallies as they stand, valid until one is added.
class TallyIndex {
public:
    explicit TallyIndex(const ValueTallies& tallies);
    // The record of `value`, or null when it has not been played.
    const ValueTally* find(std::string_view value) const;

private:
    std::unordered_map<std::string_view, const ValueTally*> byValue_;
};
