// The oracle of the stop's benchmarks: the program's rule, its runs placed
// by one who knows the true rates. Every run goes to the comparison of the
// answer (the truly best value, or with a tolerance the leader of the
// tallies where it is within it) with the rival furthest from the rule's
// boundary, judged by the rule's own bound on the tallies the true rates
// would give the seats played so far (each cell's wins its rate times its
// seats; a comparison still open on the tallies themselves counting as
// open), and to the cell of the two (value and opponent) whose next seat
// takes most off its variance at its true rate, unmet cells first: what the
// oracle knows is where the runs pay, not the luck of the ones to come. A
// greedy placement, not the rule's exact optimum.
#pragma once

#include <vector>

#include "tuning/value_evidence.h"

struct OraclePick {
    int value = 0;     // the value (or cell) the next run plays
    int opponent = 0;  // against this opponent (0-based)
};

// Whether value `v`'s true share (its mean rate over the opponents) is more
// than `tolerance` (a share) below the best; with no tolerance, whether any
// value is above it.
bool beyondTolerance(const std::vector<std::vector<double>>& rate, int v, double tolerance);

// The oracle's next run on `evidence` (the rule's view of the tallies, one
// entry per value of `rate`, [value][opponent] true win rates), playing for
// `answer` under `tolerance` (a share), the rule's leader chosen by `choice`.
OraclePick oraclePick(const std::vector<std::vector<double>>& rate, const std::vector<ValueEvidence>& evidence, int answer, double tolerance,
                      LeaderChoice choice = LeaderChoice::highestShare);
