// The verdict's words on the leader, by the rule of best_value_rule.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tuning/value_evidence.h"

// The verdict on the leader: "migliore" when leaderIsBest, else which values
// it is not yet distinct from or which win more often.
std::string evidenceVerdict(const std::vector<ValueEvidence>& values, int leader, double confidence);
// A confidence as the verdict writes it: "95", "99.9".
std::string confidenceText(double confidence);
// Values as a verdict names them: "40", "40 e 50", "40, 50 e 55", then
// "... e altri 3" past the first six.
std::string listOfValues(const std::vector<std::string_view>& values);
