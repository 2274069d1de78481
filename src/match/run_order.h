// Which entry each game run plays. The classic order plays every run of an
// entry before the next entry. Under -s=bayes or -x each run goes to the
// entry where the leader and its closest rival are least told apart
// (opponentShares), every opponent keeping a share of the runs, until the
// schedule's total is played. The rounds, one run of every entry per round in
// a fresh shuffled order, are left for -s=pool resuming a save of either.
#pragma once

#include <cstdint>
#include <vector>

#include "tuning/bayes_random.h"

enum class RunOrder { byEntry, rounds, byEvidence };

// The order in force: -s=bayes and -x choose by the evidence, a grid drawn
// by its model (-s=bayes without -x) plays in rounds, and -s=pool without
// -x keeps the classic order unless a save of an interleaved schedule left
// entries part played, which it goes on with in rounds.
RunOrder runOrderInForce(const std::vector<int32_t>& runsDone);

struct RunPlan {
    RunOrder order = RunOrder::byEntry;
    int32_t runsPerEntry = 0;                  // runs each entry is planned for
    std::vector<int32_t> launched;             // per entry, runs launched (those of earlier saves included)
    std::vector<std::vector<int>> opponents;   // per entry, its opponents (robot number - 1)
    std::vector<int32_t> round;                // entries of the round still to launch, the next last
    int64_t budget = 0;                        // runs of the whole schedule
    int64_t launchedTotal = 0;                 // runs launched, those of earlier saves included
};

// The plan of `entryCount` entries of `runsPerEntry` runs, `runsDone` of
// them already played (empty: none). The entries' opponents are read from
// the MatchList.
void startRunPlan(RunPlan& plan, RunOrder order, int32_t entryCount, int32_t runsPerEntry, const std::vector<int32_t>& runsDone);
// Runs of the budget still to launch.
bool planHasRuns(const RunPlan& plan);
// The entry of the next run in rounds: the round's next entry, a new round
// shuffled by `random` when it is over. Only entries with runs left take part.
int32_t nextRoundEntry(RunPlan& plan, BayesRandom& random);
// The entry of the next run by the evidence: the one whose opponents are furthest
// behind their shares of the runs (`shares`, per opponent).
int32_t nextEvidenceEntry(RunPlan& plan, const std::vector<double>& shares, BayesRandom& random);
// Notes a run of `entry` as launched.
void noteLaunched(RunPlan& plan, int32_t entry);
