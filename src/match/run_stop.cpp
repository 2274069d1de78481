// The stop rule on the tallies of the tournament record and the pool's values.
#include "match/run_stop.h"

#include "state/tournament_state.h"
#include "tuning/best_value_rule.h"
#include "tuning/draw_policy.h"
#include "tuning/evidence_draw.h"
#include "tuning/evidence_verdict.h"
#include "tuning/value_evidence.h"

// `best` is written only when the answer is true; on every false return the caller's text stays as
// it was.
bool bestValueIsKnown(std::string& best) {
    const std::vector<ValueEvidence>& values = poolEvidence(state.valueTallies);
    int leader = evidenceLeader(values, verdictMinSeats, verdictLeaderChoice());
    // The sign test must come first, since a negative leader would index outside `values`; a
    // leader with fewer than verdictMinSeats seats names nothing yet.
    if (leader < 0 || values[static_cast<std::size_t>(leader)].seats < verdictMinSeats) return false;
    if (!leaderIsBest(values, leader, verdictConfidence(), verdictTolerance())) return false;
    best = values[static_cast<std::size_t>(leader)].value;
    return true;
}

std::vector<double> runSharesNow() {
    const std::vector<ValueEvidence>& values = poolEvidence(state.valueTallies);
    // The leader is asked for with 0 in place of verdictMinSeats, so the shares do not wait for
    // the seats the stop itself demands.
    return opponentShares(values, evidenceLeader(values, 0, verdictLeaderChoice()), verdictConfidence(), leastOpponentShare,
                          verdictTolerance());
}

std::string stopLineText(int64_t done, int64_t planned, const std::string& best) {
    std::string head = "Torneo concluso dopo " + std::to_string(done) + " partite su " + std::to_string(planned) + ": ";
    // With a tolerance of 0 the line claims the best value outright; above 0 it keeps to the
    // tolerance's wording.
    if (verdictTolerance() > 0) return head + namedBestWords(best, verdictConfidence(), verdictTolerance());
    return head + best + " e' il valore migliore (" + confidenceText(verdictConfidence()) + " %)";
}
