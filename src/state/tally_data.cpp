// The counts stop at the 32-bit maximum instead of wrapping: no tournament
// gets there, and a wrapped count would read as a negative one.
#include "state/tally_data.h"

namespace {

void countOne(int32_t& count) {
    if (count < INT32_MAX) ++count;
}

}  // namespace

int32_t OutcomeCounts::seats() const {
    int64_t sum = static_cast<int64_t>(wins) + ties + losses;
    return sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
}

void OutcomeCounts::add(SeatOutcome outcome) {
    if (outcome == SeatOutcome::win) countOne(wins);
    else if (outcome == SeatOutcome::tie) countOne(ties);
    else countOne(losses);
}

const ValueTally* ValueTallies::find(std::string_view value) const {
    for (const ValueTally& tally : values)
        if (tally.value == value) return &tally;
    return nullptr;
}

ValueTally& ValueTallies::recordOf(std::string_view value) {
    for (ValueTally& tally : values)
        if (tally.value == value) return tally;
    ValueTally& tally = values.emplace_back();
    tally.value.set(value);
    return tally;
}

TallyIndex::TallyIndex(const ValueTallies& tallies) {
    byValue_.reserve(tallies.values.size());
    for (const ValueTally& tally : tallies.values) byValue_.emplace(tally.value.view(), &tally);
}

const ValueTally* TallyIndex::find(std::string_view value) const {
    auto it = byValue_.find(value);
    return it == byValue_.end() ? nullptr : it->second;
}
