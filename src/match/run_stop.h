// The stop of -x: after every result, whether the runs so far name the best
// value at the switch's confidence (within -e's tolerance of the best, with
// one), by the rule the verdict uses; and where the next run helps that rule most.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// True when the best value is known; `best` is then its text.
bool bestValueIsKnown(std::string& best);
// Per opponent, the share of the runs that tells the leader from its
// closest rival best (opponentShares on the tallies so far).
std::vector<double> runSharesNow();
// "Torneo concluso dopo N partite su M: X e' il valore migliore (c %)", or
// under -e "...: X e' entro P punti dal migliore (c %)".
std::string stopLineText(int64_t done, int64_t planned, const std::string& best);
