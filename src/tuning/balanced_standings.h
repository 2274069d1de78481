// The standings under -s=bayes. The bayes draw chooses the runs, so the
// copies follow how often a value was played more than how well it did:
// there the standings list the values by their balanced share of wins, shown
// beside each value. Under -s=pool they are the classic standings, by copies.
#pragma once

#include <cstdint>
#include <string>

#include "tuning/standings_row.h"

// True when the standings go by the balanced share (the bayes draw).
bool standingsByBalancedShare();
// Reorders `order` (indices into `rows`, in the classic order) by the
// balanced share, highest first; values of equal share, and the values not
// played yet (after every played one), keep their classic order.
void orderByBalancedShare(int16_t* order, int count, const StandingsRow* rows);
// The header line of the value rows under the balanced order.
const char* balancedStandingsHeader();
// A value row under the balanced order: copies, value and balanced share in
// percent (left empty for a value not played yet).
std::string balancedStandingsRow(const StandingsRow& row);
