// The draw of a run's value under either policy. The bayes draw keeps the
// pool's distinct values, found once per schedule: no value enters or leaves
// the pool during a tournament, only copies do.
#include "tuning/draw_policy.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "platform/clock_random.h"
#include "state/tournament_state.h"
#include "tuning/value_evidence.h"
#include "tuning/value_pool.h"

namespace {

BayesRandom bayesRandom;
std::vector<std::string> poolValues;  // the pool's distinct values; empty until the first bayes draw

// The first slot that holds `value`: every value of the pool keeps a copy.
int32_t slotOf(const std::string& value) {
    for (int32_t k = 0; k < state.poolCount; ++k)
        if (std::strcmp(poolSlot(k), value.c_str()) == 0) return k;
    return 0;
}

const char* drawBayesValue(const ValueTallies& tallies, int32_t& slot) {
    const std::vector<std::string>& values = poolDistinctValues();
    slot = slotOf(values[static_cast<std::size_t>(stratifiedTopTwoDraw(evidenceOf(tallies, values), bayesRandom))]);
    return poolSlot(slot);
}

}  // namespace

const char* drawPolicyName(int16_t policy) { return policy == bayesDraw ? "bayes" : "pool"; }

bool drawPolicyNamed(std::string_view name, int16_t& policy) {
    if (name == "pool") policy = poolDraw;
    else if (name == "bayes") policy = bayesDraw;
    else return false;
    return true;
}

BalancedEstimate balancedEstimateOf(const ValueTally& tally) {
    ValueTallies one;
    one.values.push_back(tally);
    std::vector<ValueEvidence> evidence = evidenceOf(one, {std::string(tally.value.view())});
    ScheduleEstimate e = scheduleEstimate(evidence[0].strata);
    BalancedEstimate b;
    b.played = e.played;
    b.strata = e.met;
    b.rate = e.rate;
    b.low95 = e.low95;
    b.high95 = e.high95;
    // The seats of one stratum whose Wilson interval would be as wide.
    double half = (e.high95 - e.low95) / 2;
    b.effectiveSeats = half > 0 ? std::max(1.0, 3.84 * e.rate * (1 - e.rate) / (half * half)) : 1;
    return b;
}

std::vector<ValueOdds> balancedOdds(const ValueTallies& tallies, const std::vector<std::string>& values) {
    std::vector<ValueOdds> odds(values.size());
    for (std::size_t v = 0; v < values.size(); ++v) {
        const ValueTally* tally = tallies.find(values[v]);
        if (tally == nullptr) continue;
        BalancedEstimate b = balancedEstimateOf(*tally);
        if (b.played) odds[v] = {b.rate * b.effectiveSeats, (1 - b.rate) * b.effectiveSeats};
    }
    return odds;
}

void seedRunDraw() {
    bayesRandom.seed64(clockSeed());
    poolValues.clear();
}

const char* drawRunValue(const ValueTallies& tallies, int32_t& slot) {
    if (state.drawPolicy != bayesDraw || state.poolCount == 0) return drawValue(slot);
    return drawBayesValue(tallies, slot);
}

BayesRandom& runDrawRandom() { return bayesRandom; }

const std::vector<std::string>& poolDistinctValues() {
    if (!poolValues.empty()) return poolValues;
    std::set<std::string, std::less<>> values;
    for (int32_t k = 0; k < state.poolCount; ++k) values.insert(poolSlot(k));
    poolValues.assign(values.begin(), values.end());
    return poolValues;
}
