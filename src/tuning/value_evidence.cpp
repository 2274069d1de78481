// The per-opponent evidence of every value and the sequential rule on it.
#include "tuning/value_evidence.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "state/tournament_state.h"

namespace {

constexpr double z95 = 1.959963984540054;
// The mixture's spread, in seats: the boundary is tightest a few hundred
// seats in, where a tournament's comparisons are decided.
constexpr double mixtureSeats = 30;

// The robots of an entry's key ("0-3-5-9"), in order.
std::vector<int> robotsOfKey(std::string_view key) {
    std::vector<int> robots;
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

int highestOpponent(const ValueTallies& tallies) {
    int highest = 0;
    for (const ValueTally& t : tallies.values)
        for (const StratumTally& s : t.strata)
            for (int robot : robotsOfKey(s.entry.view())) highest = std::max(highest, robot);
    return highest;
}

// One stratum's part in a lower bound on a − b: its mean difference (an
// unmet side at its worst) and its variance.
void addDifference(const OpponentTally& a, const OpponentTally& b, double& low, double& variance) {
    bool aMet = a.seats > 0, bMet = b.seats > 0;
    if (aMet) variance += stratumVariance(a);
    if (bMet) variance += stratumVariance(b);
    low += (aMet ? stratumMean(a) : 0.0) - (bMet ? stratumMean(b) : 1.0);
}

int32_t seatsOf(std::span<const OpponentTally> strata) {
    int64_t seats = 0;
    for (const OpponentTally& s : strata) seats += s.seats;
    return seats > INT32_MAX ? INT32_MAX : static_cast<int32_t>(seats);
}

double sampledShare(const ValueEvidence& v, BayesRandom& random) {
    if (v.strata.empty()) return random.unit();
    double sum = 0;
    for (const OpponentTally& s : v.strata) {
        double wins = s.wins / s.overlap, others = (s.seats - s.wins) / s.overlap;
        sum += random.beta(1 + wins, 1 + others);
    }
    return sum / static_cast<double>(v.strata.size());
}

int sampledLeader(const std::vector<ValueEvidence>& values, BayesRandom& random) {
    int best = 0;
    double bestShare = -1;
    for (std::size_t i = 0; i < values.size(); ++i) {
        double share = sampledShare(values[i], random);
        if (share > bestShare) {
            bestShare = share;
            best = static_cast<int>(i);
        }
    }
    return best;
}

double estimatedRate(const ValueEvidence& v) { return scheduleEstimate(v.strata).rate; }

// The value other than `leader` that the leader is least surely better than.
int closestRival(const std::vector<ValueEvidence>& values, int leader, double alpha) {
    int rival = -1;
    double lowest = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (static_cast<int>(i) == leader) continue;
        double bound = differenceLowerBound(values[leader].strata, values[i].strata, alpha);
        if (rival < 0 || bound < lowest) {
            rival = static_cast<int>(i);
            lowest = bound;
        }
    }
    return rival;
}

double bernoulliSpread(const OpponentTally& s) {
    double m = stratumMean(s);
    return m * (1 - m) * s.overlap;
}

}  // namespace

int stopPairDraw(const std::vector<ValueEvidence>& values, BayesRandom& random, double confidence) {
    if (values.size() < 2) return 0;
    // The leader sampled from the posterior, not the estimate's: a leader
    // that is not yet settled still gets challenged by the others in turn.
    int leader = sampledLeader(values, random);
    if (random.unit() < 0.5) return leader;
    return closestRival(values, leader, comparisonAlpha(confidence, values.size()));
}

int32_t scheduleOpponents() { return state.robotCount > 1 ? state.robotCount - 1 : 0; }

std::vector<OpponentTally> opponentTallies(const ValueTally& tally, int32_t opponents) {
    std::vector<OpponentTally> strata(static_cast<std::size_t>(std::max(opponents, 0)));
    std::vector<double> counted(strata.size(), 0);
    for (const StratumTally& s : tally.strata) {
        std::vector<int> robots = robotsOfKey(s.entry.view());
        int32_t seats = s.counts.seats();
        double met = static_cast<double>(robots.size()) - 1;
        for (int robot : robots) {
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

int32_t strataMet(std::span<const OpponentTally> strata) {
    int32_t met = 0;
    for (const OpponentTally& s : strata) met += s.seats > 0;
    return met;
}

double stratumMean(const OpponentTally& s) {
    if (s.seats <= 0) return 0.5;
    return (s.wins + 1.0) / (s.seats + 2.0);
}

double stratumVariance(const OpponentTally& s) {
    double a = s.wins + 1.0, b = s.seats - s.wins + 1.0;
    return a * b / ((a + b) * (a + b) * (a + b + 1)) * s.overlap;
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
    if (e.met == 0) return e;
    e.played = true;
    double k = e.strata, unmet = e.strata - e.met;
    double half = z95 * std::sqrt(variance);
    e.rate = (meanSum + 0.5 * unmet) / k;
    e.low95 = std::clamp((meanSum - half) / k, 0.0, e.rate);
    e.high95 = std::clamp((meanSum + unmet + half) / k, e.rate, 1.0);
    return e;
}

double anytimeThreshold(double seats, double alpha) {
    if (seats <= 0) return std::numeric_limits<double>::infinity();
    return std::sqrt((1 + mixtureSeats / seats) * (2 * std::log(1 / alpha) + std::log(1 + seats / mixtureSeats)));
}

double differenceLowerBound(std::span<const OpponentTally> a, std::span<const OpponentTally> b, double alpha) {
    std::size_t k = std::min(a.size(), b.size());
    if (k == 0 || seatsOf(a) == 0 || seatsOf(b) == 0) return -1;
    double low = 0, variance = 0;
    for (std::size_t j = 0; j < k; ++j) addDifference(a[j], b[j], low, variance);
    // The boundary's clock: the seats of one value whose variance is that of the
    // difference, a share of wins of one half in each.
    double kk = static_cast<double>(k * k);
    double seats = variance > 0 ? 0.5 * kk / variance : 0;
    return (low - anytimeThreshold(seats, alpha) * std::sqrt(variance)) / static_cast<double>(k);
}

std::vector<ValueEvidence> evidenceOf(const ValueTallies& tallies, const std::vector<std::string>& values) {
    int32_t opponents = std::max<int32_t>(scheduleOpponents(), highestOpponent(tallies));
    std::vector<ValueEvidence> evidence;
    evidence.reserve(values.size());
    for (const std::string& value : values) {
        ValueEvidence& e = evidence.emplace_back();
        e.value = value;
        e.strata.assign(static_cast<std::size_t>(opponents), OpponentTally{});
        if (const ValueTally* t = tallies.find(value)) {
            e.seats = t->total.seats();
            e.strata = opponentTallies(*t, opponents);
        }
    }
    return evidence;
}

int evidenceLeader(const std::vector<ValueEvidence>& values, int32_t minSeats) {
    if (values.empty()) return -1;
    int leader = -1;
    double best = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i].seats < minSeats || values[i].seats == 0) continue;
        double rate = estimatedRate(values[i]);
        if (leader < 0 || rate > best) {
            leader = static_cast<int>(i);
            best = rate;
        }
    }
    return leader < 0 ? 0 : leader;
}

double comparisonAlpha(double confidence, std::size_t values) {
    double alpha = 1 - confidence / 100;
    return alpha / static_cast<double>(values > 2 ? values - 1 : 1);
}

bool leaderIsBest(const std::vector<ValueEvidence>& values, int leader, double confidence) {
    if (leader < 0 || values.size() < 2) return false;
    double alpha = comparisonAlpha(confidence, values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        if (static_cast<int>(i) != leader && differenceLowerBound(values[leader].strata, values[i].strata, alpha) <= 0) return false;
    return true;
}

std::string confidenceText(double confidence) {
    char text[48];
    long tenths = std::lround(confidence * 10);
    if (tenths % 10 == 0) std::snprintf(text, sizeof text, "%ld", tenths / 10);
    else std::snprintf(text, sizeof text, "%ld.%ld", tenths / 10, tenths % 10);
    return text;
}

std::string evidenceVerdict(const std::vector<ValueEvidence>& values, int leader, double confidence) {
    if (values.empty() || leader < 0) return "";
    const ValueEvidence& top = values[static_cast<std::size_t>(leader)];
    std::string name = top.value;
    if (values.size() == 1) return name + " e' l'unico valore del pool";
    if (top.seats < verdictMinSeats)
        return name + " in testa, ma con solo " + std::to_string(top.seats) + (top.seats == 1 ? " partita" : " partite") +
               ": servono altre partite";
    std::string level = " (" + confidenceText(confidence) + " %)";
    if (leaderIsBest(values, leader, confidence)) return name + " e' migliore di tutti gli altri valori" + level;
    double alpha = comparisonAlpha(confidence, values.size());
    // Every value is compared, however few its seats: one that was hardly
    // played may still be anything, and the leader is not yet distinct from it.
    std::vector<std::string_view> close, better;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (static_cast<int>(i) == leader) continue;
        if (differenceLowerBound(values[i].strata, top.strata, alpha) > 0) better.push_back(values[i].value);
        else if (differenceLowerBound(top.strata, values[i].strata, alpha) <= 0) close.push_back(values[i].value);
    }
    if (!better.empty())
        return name + " in testa, ma " + listOfValues(better) + (better.size() == 1 ? " vince" : " vincono") + " piu' spesso" +
               level + ": servono altre partite";
    return name + " in testa, ma non ancora distinto da " + listOfValues(close) + level + ": servono altre partite";
}

int stratifiedTopTwoDraw(const std::vector<ValueEvidence>& values, BayesRandom& random, double leaderShare) {
    // The stop waits on the leader's closest comparison: -x plays it.
    if (state.stopTenths > 0) return stopPairDraw(values, random, state.stopTenths / 10.0);
    int leader = sampledLeader(values, random);
    if (values.size() < 2 || random.unit() < leaderShare) return leader;
    for (int i = 0; i < maxResamples; ++i) {
        int challenger = sampledLeader(values, random);
        if (challenger != leader) return challenger;
    }
    // The leader is all but sure: its runner-up by the estimate challenges it.
    int runnerUp = -1;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (static_cast<int>(i) != leader && (runnerUp < 0 || estimatedRate(values[i]) > estimatedRate(values[runnerUp])))
            runnerUp = static_cast<int>(i);
    return runnerUp;
}

std::vector<double> opponentShares(const std::vector<ValueEvidence>& values, int leader, double confidence, double floorShare) {
    std::size_t k = values.empty() ? 0 : values[0].strata.size();
    std::vector<double> shares(k, k == 0 ? 0 : 1.0 / static_cast<double>(k));
    if (k == 0 || values.size() < 2 || leader < 0) return shares;
    int rival = closestRival(values, leader, comparisonAlpha(confidence, values.size()));
    std::vector<double> spread(k);
    double total = 0;
    for (std::size_t j = 0; j < k; ++j) {
        spread[j] = std::sqrt(bernoulliSpread(values[leader].strata[j]) + bernoulliSpread(values[rival].strata[j]));
        total += spread[j];
    }
    for (std::size_t j = 0; j < k; ++j)
        shares[j] = floorShare / static_cast<double>(k) + (total > 0 ? (1 - floorShare) * spread[j] / total : (1 - floorShare) / k);
    return shares;
}
