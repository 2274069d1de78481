// Which value a run plays: the pool's draw (-s=pool, the default: a random
// slot, so a value's chance follows its copies) or the bayes draw (-s=bayes:
// the leader sampled from the posterior of every value against every
// opponent, or its closest rival, from a generator of its own). Either way
// the pool is rewarded and penalised as always; only the choice of the value
// differs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tuning/bayes_random.h"
#include "tuning/value_evidence.h"
#include "tuning/value_tallies.h"

// drawPolicy of the tournament record.
enum : int16_t { poolDraw = 0, bayesDraw = 1 };

// "pool" or "bayes", as the switch and the side file write them.
const char* drawPolicyName(int16_t policy);
// The policy named `name`; false for any other text.
bool drawPolicyNamed(std::string_view name, int16_t& policy);

// Seeds the bayes draw's generator from the clock and forgets the pool's
// values; at the start of every schedule, beside the pool's own seeding.
void seedRunDraw();
// The value of the next run, a run of MatchList entry `entry`, drawn as
// drawPolicy says from `tallies` (the results of the runs ended so far):
// sets `slot` to a slot holding it and gives its text. Under -s=pool
// exactly drawValue.
const char* drawRunValue(const ValueTallies& tallies, int32_t entry, int32_t& slot);
// The generator of the bayes draw, for a test to seed.
BayesRandom& runDrawRandom();
// The pool's distinct values in ascending order, found once per schedule.
const std::vector<std::string>& poolDistinctValues();
// The evidence of the pool's distinct values from `tallies` (evidenceOf),
// kept from run to run and read again only where the tallies moved: valid
// until the next call.
const std::vector<ValueEvidence>& poolEvidence(const ValueTallies& tallies);
