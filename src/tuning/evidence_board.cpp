// The evidence of a list of values, read again only where the tallies moved.
#include "tuning/evidence_board.h"

void EvidenceBoard::reset() {
    tallies_ = nullptr;
    values_ = nullptr;
    valueCount_ = 0;
    firstValue_.clear();
    lastValue_.clear();
    valueAt_.clear();
    recordValue_.clear();
    valueRecorded_.clear();
    recordSeats_.clear();
    evidence_.clear();
}

void EvidenceBoard::rebuild(const ValueTallies& tallies, const std::vector<std::string>& values) {
    reset();
    tallies_ = &tallies;
    values_ = &values;
    valueCount_ = values.size();
    if (!values.empty()) {
        firstValue_ = values.front();
        lastValue_ = values.back();
    }
    // The first of equal values is the one found, as evidenceOf finds it.
    valueAt_.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) valueAt_.emplace(values[i], static_cast<int>(i));
    valueRecorded_.assign(values.size(), 0);
    schedule_ = scheduleOpponents();
    opponents_ = evidenceOpponents(tallies);
    evidence_ = evidenceOf(tallies, values);
    noteNewRecords(tallies);
    for (std::size_t r = 0; r < tallies.values.size(); ++r) recordSeats_[r] = tallies.values[r].total.seats();
}

bool EvidenceBoard::noteNewRecords(const ValueTallies& tallies) {
    for (std::size_t r = recordValue_.size(); r < tallies.values.size(); ++r) {
        const ValueTally& tally = tallies.values[r];
        if (highestOpponentOf(tally) > opponents_) return false;
        // Of two records of one value only the first counts, as evidenceOf
        // reads them.
        auto at = valueAt_.find(std::string(tally.value.view()));
        int place = -1;
        if (at != valueAt_.end() && !valueRecorded_[static_cast<std::size_t>(at->second)]) {
            place = at->second;
            valueRecorded_[static_cast<std::size_t>(place)] = 1;
        }
        recordValue_.push_back(place);
        recordSeats_.push_back(0);
    }
    return true;
}

bool EvidenceBoard::readChangedRecords(const ValueTallies& tallies) {
    for (std::size_t r = 0; r < recordValue_.size(); ++r) {
        const ValueTally& tally = tallies.values[r];
        const int32_t seats = tally.total.seats();
        if (seats == recordSeats_[r]) continue;
        // Fewer seats: an error save's tallies went back; whatever else they
        // did, reading them all again is safe.
        if (seats < recordSeats_[r] || highestOpponentOf(tally) > opponents_) return false;
        recordSeats_[r] = seats;
        if (recordValue_[r] < 0) continue;
        ValueEvidence& e = evidence_[static_cast<std::size_t>(recordValue_[r])];
        e.seats = seats;
        e.strata = opponentTallies(tally, opponents_);
    }
    return true;
}

const std::vector<ValueEvidence>& EvidenceBoard::update(const ValueTallies& tallies, const std::vector<std::string>& values) {
    const bool sameList = values_ == &values && valueCount_ == values.size() &&
                          (values.empty() || (values.front() == firstValue_ && values.back() == lastValue_));
    if (tallies_ != &tallies || !sameList || scheduleOpponents() != schedule_ || tallies.values.size() < recordValue_.size() ||
        !noteNewRecords(tallies) || !readChangedRecords(tallies))
        rebuild(tallies, values);
    return evidence_;
}
