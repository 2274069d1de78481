// The evidence of every value of a list (a grid's cells, a pool's values),
// kept up to date with the tallies from one run to the next. A run changes
// the tallies of one value, yet the evidence of thousands of cells built
// anew costs a run milliseconds, as long as a game: the board reads again
// only the values whose seats changed since it last looked.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "tuning/value_evidence.h"

class EvidenceBoard {
public:
    // Forgets everything: the next update reads every value anew.
    void reset();
    // The evidence of `values` from `tallies`, as evidenceOf gives it. Other
    // tallies or another list than last time, tallies that went back (fewer
    // records, fewer seats), another schedule or a new opponent read
    // everything again. A list is told by its place, size and ends: one
    // changed in place must be preceded by a reset.
    const std::vector<ValueEvidence>& update(const ValueTallies& tallies, const std::vector<std::string>& values);

private:
    void rebuild(const ValueTallies& tallies, const std::vector<std::string>& values);
    // Notes the tally records added since the last update; false when one
    // meets a higher opponent than the evidence has strata for.
    bool noteNewRecords(const ValueTallies& tallies);
    // Reads again the values whose records gained seats; false when some lost.
    bool readChangedRecords(const ValueTallies& tallies);

    const ValueTallies* tallies_ = nullptr;
    const std::vector<std::string>* values_ = nullptr;
    std::size_t valueCount_ = 0;                       // the list's size
    std::string firstValue_, lastValue_;               // its ends, to tell another list of the same size
    int32_t schedule_ = 0;                             // the schedule's opponents when read
    std::unordered_map<std::string, int> valueAt_;     // a value's place in the list
    std::vector<int> recordValue_;                     // per tally record, its value's place (-1: none, or not the first record of it)
    std::vector<char> valueRecorded_;                  // per value, whether a record already counts for it
    std::vector<int32_t> recordSeats_;                 // per tally record, its seats when last read
    int32_t opponents_ = 0;                            // the evidence's strata
    std::vector<ValueEvidence> evidence_;
};
