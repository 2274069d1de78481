// The rounds and the order by the evidence of the game runs.
#include "match/run_order.h"

#include <algorithm>

#include "match/match_list.h"
#include "state/tournament_state.h"
#include "tuning/draw_policy.h"

RunOrder runOrderInForce(const std::vector<int32_t>& runsDone) {
    if (state.stopTenths > 0) return RunOrder::byEvidence;
    // A grid's model places its runs over the cells by a sample of its own;
    // an order by the evidence, whose leader and rival are single cells'
    // (on a grid mostly cells hardly played), steered the opponents against
    // it (simulated: a smooth 20 x 20 field within a point at 20,000 runs in
    // 74 % of the tournaments in place of 85 to 91 %).
    if (state.drawPolicy == bayesDraw && state.parameterGrid.active()) return RunOrder::rounds;
    if (state.drawPolicy == bayesDraw) return RunOrder::byEvidence;
    for (int32_t done : runsDone)
        if (done > 0) return RunOrder::rounds;
    return RunOrder::byEntry;
}

void startRunPlan(RunPlan& plan, RunOrder order, int32_t entryCount, int32_t runsPerEntry, const std::vector<int32_t>& runsDone) {
    plan = RunPlan{};
    plan.order = order;
    plan.runsPerEntry = runsPerEntry;
    // A negative count becomes zero entries, so the budget is 0 and planHasRuns is false at once.
    std::size_t entries = static_cast<std::size_t>(std::max(entryCount, 0));
    plan.launched.assign(entries, 0);
    plan.opponents.resize(entries);
    plan.budget = static_cast<int64_t>(entries) * runsPerEntry;
    for (std::size_t e = 0; e < entries; ++e) {
        // A shorter `runsDone` leaves the remaining entries at 0. With 3 entries of 10 runs and
        // {4, 2} done, the budget is 30 and launchedTotal 6, so 24 runs remain.
        if (e < runsDone.size()) plan.launched[e] = runsDone[e];
        plan.launchedTotal += plan.launched[e];
        for (int seat = 0; seat < seatsPerEntry(state.faceToFace); ++seat)
            if (int robot = seatOf(static_cast<int32_t>(e), seat); robot != 0) plan.opponents[e].push_back(robot - 1);
    }
}

bool planHasRuns(const RunPlan& plan) { return plan.launchedTotal < plan.budget; }

int32_t nextRoundEntry(RunPlan& plan, BayesRandom& random) {
    // Entries that reached their runs since the shuffle are dropped before one is taken.
    while (!plan.round.empty() && plan.launched[static_cast<std::size_t>(plan.round.back())] >= plan.runsPerEntry)
        plan.round.pop_back();
    if (plan.round.empty()) {
        for (std::size_t e = 0; e < plan.launched.size(); ++e)
            if (plan.launched[e] < plan.runsPerEntry) plan.round.push_back(static_cast<int32_t>(e));
        // Fisher-Yates on the draw's own generator: the pool's keeps its numbers.
        for (std::size_t i = plan.round.size(); i > 1; --i) std::swap(plan.round[i - 1], plan.round[random.next() % i]);
    }
    // Still empty after the refill: every entry has its runs, or there are none.
    if (plan.round.empty()) return -1;
    int32_t entry = plan.round.back();
    plan.round.pop_back();
    return entry;
}

// Scores each entry by how far its opponents lag behind their shares once it has played one more
// run. `total` counts meetings, not runs: an entry with three opponents adds three per run. With
// shares 0.7 and 0.3 and two single-opponent entries launched 6 and 4 times, the scores are 0.7 *
// 11 - 6 = 1.7 and 0.3 * 11 - 4 = -0.7, so the first is chosen. runsPerEntry is not looked at
// here; only the budget, through planHasRuns, bounds the runs.
int32_t nextEvidenceEntry(RunPlan& plan, const std::vector<double>& shares, BayesRandom& random) {
    std::vector<double> met(shares.size(), 0);
    double total = 0;
    for (std::size_t e = 0; e < plan.launched.size(); ++e)
        for (int j : plan.opponents[e])
            if (static_cast<std::size_t>(j) < met.size()) {
                met[static_cast<std::size_t>(j)] += plan.launched[e];
                total += plan.launched[e];
            }
    int32_t best = -1;
    double bestScore = 0;
    for (std::size_t e = 0; e < plan.launched.size(); ++e) {
        double score = 0;
        for (int j : plan.opponents[e]) {
            std::size_t o = static_cast<std::size_t>(j);
            if (o < met.size()) score += shares[o] * (total + static_cast<double>(plan.opponents[e].size())) - met[o];
        }
        // Equal scores are split at random, not always to the first entry.
        score += 1e-6 * random.unit();
        // The first entry is taken even with a negative score, so -1 means no entries.
        if (best < 0 || score > bestScore) {
            best = static_cast<int32_t>(e);
            bestScore = score;
        }
    }
    return best;
}

// The next-entry functions do not count their choice; both counters move here together, keeping
// launchedTotal the sum of `launched`.
void noteLaunched(RunPlan& plan, int32_t entry) {
    ++plan.launched[static_cast<std::size_t>(entry)];
    ++plan.launchedTotal;
}
