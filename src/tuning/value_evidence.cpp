// The per-opponent evidence of every value and its balanced share.
#include "tuning/value_evidence.h"

#include <algorithm>
#include <cmath>

#include "state/tournament_state.h"

namespace {

// Turns each value's tallies per schedule entry into tallies per opponent, then into one share of
// wins in which every opponent weighs the same however often it was met. A run against several
// opponents counts for each of them, and an overlap factor widens the variance to make up for
// that. The estimates over all opponents are what the choice of a leading value compares.
constexpr double z95 = 1.959963984540054;

// The robots of an entry's key ("0-3-5-9"), in order.
std::vector<int> robotsOfKey(std::string_view key) {
    std::vector<int> robots;
    // -1 means no digits are pending, so a separator without a number before it adds nothing. The
    // last number has no separator after it and is added after the loop.
    int number = -1;
    for (char c : key) {
        if (c >= '0' && c <= '9') number = (number < 0 ? 0 : number * 10) + (c - '0');
        else if (number >= 0) {
            robots.push_back(number);
            number = -1;
        }
    }
    if (number >= 0) robots.push_back(number);
    return robots;
}

}  // namespace

// Robot 0 takes one place in the count, so the opponents are numbered 1 to robotCount - 1.
int32_t scheduleOpponents() { return state.robotCount > 1 ? state.robotCount - 1 : 0; }

int32_t highestOpponentOf(const ValueTally& tally) {
    int32_t highest = 0;
    for (const StratumTally& s : tally.strata)
        for (int robot : robotsOfKey(s.entry.view())) highest = std::max<int32_t>(highest, robot);
    return highest;
}

// Tallies may name robots beyond the present schedule; taking the larger number gives those a
// stratum as well.
int32_t evidenceOpponents(const ValueTallies& tallies) {
    int32_t opponents = scheduleOpponents();
    for (const ValueTally& t : tallies.values) opponents = std::max(opponents, highestOpponentOf(t));
    return opponents;
}

std::vector<OpponentTally> opponentTallies(const ValueTally& tally, int32_t opponents) {
    std::vector<OpponentTally> strata(static_cast<std::size_t>(std::max(opponents, 0)));
    std::vector<double> counted(strata.size(), 0);
    for (const StratumTally& s : tally.strata) {
        std::vector<int> robots = robotsOfKey(s.entry.view());
        int32_t seats = s.counts.seats();
        // The members of the entry besides one: 3 for "0-3-5-9".
        double met = static_cast<double>(robots.size()) - 1;
        for (int robot : robots) {
            // Robot 0 has no stratum, and the upper bound keeps the index below inside the vector.
            if (robot == 0 || robot > opponents) continue;
            OpponentTally& o = strata[static_cast<std::size_t>(robot - 1)];
            o.seats = static_cast<int32_t>(std::min<int64_t>(INT32_MAX, static_cast<int64_t>(o.seats) + seats));
            o.wins = static_cast<int32_t>(std::min<int64_t>(INT32_MAX, static_cast<int64_t>(o.wins) + s.counts.wins));
            counted[static_cast<std::size_t>(robot - 1)] += seats * std::max(met, 1.0);
        }
    }
    for (std::size_t j = 0; j < strata.size(); ++j)
        if (strata[j].seats > 0) strata[j].overlap = counted[j] / strata[j].seats;
    return strata;
}

double stratumMean(const OpponentTally& s) {
    if (s.seats <= 0) return 0.5;
    // The mean of a Beta posterior from a uniform prior: 3 wins in 4 seats give 4 / 6 = 0.67, so
    // short records are drawn towards one half. Ties count as seats without a win.
    return (s.wins + 1.0) / (s.seats + 2.0);
}

// The variance of that same posterior, times the overlap. It shrinks as seats are added, unlike
// stratumSpread, which is the variance of a single seat.
double stratumVariance(const OpponentTally& s) {
    double a = s.wins + 1.0, b = s.seats - s.wins + 1.0;
    return a * b / ((a + b) * (a + b) * (a + b + 1)) * s.overlap;
}

double stratumSpread(const OpponentTally& s) {
    double m = stratumMean(s);
    return m * (1 - m) * s.overlap;
}

ScheduleEstimate scheduleEstimate(std::span<const OpponentTally> strata) {
    ScheduleEstimate e;
    e.strata = static_cast<int32_t>(strata.size());
    double meanSum = 0, variance = 0;
    for (const OpponentTally& s : strata) {
        if (s.seats <= 0) continue;
        ++e.met;
        meanSum += stratumMean(s);
        variance += stratumVariance(s);
    }
    // Returning here also covers an empty list, where the divisions by `k` would be by zero.
    if (e.met == 0) return e;
    e.played = true;
    double k = e.strata, unmet = e.strata - e.met;
    double half = z95 * std::sqrt(variance);
    // An opponent not met counts as 0.5 in the rate, 0 in the lower bound and 1 in the upper. With
    // 3 wins in 4 against one of two opponents, the rate is (0.667 + 0.5) / 2 = 0.583, the bounds
    // 0.159 and 1 after clamping.
    e.rate = (meanSum + 0.5 * unmet) / k;
    e.low95 = std::clamp((meanSum - half) / k, 0.0, e.rate);
    e.high95 = std::clamp((meanSum + unmet + half) / k, e.rate, 1.0);
    e.spread = std::sqrt(variance + unmet * stratumVariance(OpponentTally{})) / k;
    return e;
}

std::vector<ValueEvidence> evidenceOf(const ValueTallies& tallies, const std::vector<std::string>& values) {
    int32_t opponents = evidenceOpponents(tallies);
    std::vector<ValueEvidence> evidence;
    evidence.reserve(values.size());
    const TallyIndex index(tallies);
    for (const std::string& value : values) {
        ValueEvidence& e = evidence.emplace_back();
        e.value = value;
        // A value without tallies still gets a stratum per opponent, so all estimates divide by
        // the same number.
        e.strata.assign(static_cast<std::size_t>(opponents), OpponentTally{});
        if (const ValueTally* t = index.find(value)) {
            e.seats = t->total.seats();
            e.strata = opponentTallies(*t, opponents);
        }
    }
    return evidence;
}

double leaderScore(const ScheduleEstimate& e, LeaderChoice choice) {
    // One spread is taken off: 0.60 with spread 0.10 scores 0.50 and loses to 0.56 with spread
    // 0.03.
    return choice == LeaderChoice::cautiousShare ? e.rate - e.spread : e.rate;
}

int evidenceLeader(const std::vector<ValueEvidence>& values, int32_t minSeats, LeaderChoice choice) {
    if (values.empty()) return -1;
    int leader = -1;
    double best = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // A value without seats is passed over even when minSeats is 0.
        if (values[i].seats < minSeats || values[i].seats == 0) continue;
        double score = leaderScore(scheduleEstimate(values[i].strata), choice);
        // Only a strictly higher score takes the lead, so the earlier of two equal values keeps
        // it.
        if (leader < 0 || score > best) {
            leader = static_cast<int>(i);
            best = score;
        }
    }
    // When no value has enough seats the first one is named; -1 is kept for an empty list.
    return leader < 0 ? 0 : leader;
}
