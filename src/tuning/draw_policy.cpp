// The draw of a run's value under either policy. The bayes draw keeps the
// pool's distinct values, found once per schedule: no value enters or leaves
// the pool during a tournament, only copies do.
#include "tuning/draw_policy.h"

#include <cstring>
#include <set>

#include "platform/clock_random.h"
#include "state/match_list_data.h"
#include "state/tournament_state.h"
#include "tuning/best_value_rule.h"
#include "tuning/evidence_board.h"
#include "tuning/evidence_draw.h"
#include "tuning/grid_draw.h"
#include "tuning/value_evidence.h"
#include "tuning/value_pool.h"

namespace {

BayesRandom bayesRandom;
std::vector<std::string> poolValues;  // the pool's distinct values; empty until the first bayes draw
GridModel gridModel;                  // the model of a grid's cells, brought up to the tallies at every draw
std::vector<int32_t> cellSlots;       // per cell, the slot it was last found in
EvidenceBoard evidenceBoard;          // the evidence of the pool's values, read again where the tallies moved

// The first slot that holds `value`: every value of the pool keeps a copy.
int32_t slotOf(const std::string& value) {
    for (int32_t k = 0; k < state.poolCount; ++k)
        if (std::strcmp(poolSlot(k), value.c_str()) == 0) return k;
    return 0;
}

// The opponents of an entry, robot number - 1.
std::vector<int> opponentsOf(int32_t entry) {
    std::vector<int> opponents;
    for (int seat = 0; seat < seatsPerEntry(state.faceToFace); ++seat)
        if (int robot = seatOf(entry, seat); robot != 0) opponents.push_back(robot - 1);
    return opponents;
}

// A slot holding `cell`'s text: where it was last found while it is still
// there, else the first that holds it (a pass over a full pool per run
// would cost more than the draw).
int32_t slotOfCell(int64_t cell, const std::string& text) {
    if (cellSlots.size() != static_cast<std::size_t>(state.parameterGrid.cellCount()))
        cellSlots.assign(static_cast<std::size_t>(state.parameterGrid.cellCount()), 0);
    int32_t& hint = cellSlots[static_cast<std::size_t>(cell)];
    if (!holdsValue(recordPool(), hint, text.c_str())) hint = slotOf(text);
    return hint;
}

const char* drawGridValue(const ValueTallies& tallies, int32_t entry, int32_t& slot) {
    gridModel.update(state.parameterGrid, scheduleOpponents(), tallies);
    const int64_t cell = gridModel.draw(bayesRandom, opponentsOf(entry));
    slot = slotOfCell(cell, state.parameterGrid.cellText(cell));
    return poolSlot(slot);
}

const char* drawBayesValue(const ValueTallies& tallies, int32_t entry, int32_t& slot) {
    // Under -x the runs must settle the stop's claim against every rival; the
    // grid's model keeps its runs off the cells it rates poorly, and a rival
    // never met is never settled. A grid then plays the draw of its cells as
    // independent values, which plays the rule's least settled rival.
    if (state.parameterGrid.active() && state.stopTenths == 0) return drawGridValue(tallies, entry, slot);
    const std::vector<std::string>& values = poolDistinctValues();
    int chosen = leaderRivalDraw(poolEvidence(tallies), bayesRandom, verdictConfidence(), opponentsOf(entry), verdictTolerance(),
                                 verdictLeaderChoice());
    slot = slotOf(values[static_cast<std::size_t>(chosen)]);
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

void seedRunDraw() {
    bayesRandom.seed64(clockSeed());
    poolValues.clear();
    gridModel.reset();
    evidenceBoard.reset();
}

const char* drawRunValue(const ValueTallies& tallies, int32_t entry, int32_t& slot) {
    if (state.drawPolicy != bayesDraw || state.poolCount == 0) return drawValue(slot);
    return drawBayesValue(tallies, entry, slot);
}

BayesRandom& runDrawRandom() { return bayesRandom; }

const std::vector<std::string>& poolDistinctValues() {
    if (!poolValues.empty()) return poolValues;
    std::set<std::string, std::less<>> values;
    for (int32_t k = 0; k < state.poolCount; ++k) values.insert(poolSlot(k));
    poolValues.assign(values.begin(), values.end());
    return poolValues;
}

const std::vector<ValueEvidence>& poolEvidence(const ValueTallies& tallies) { return evidenceBoard.update(tallies, poolDistinctValues()); }
