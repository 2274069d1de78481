// The verdict's words on the leader, by the rule of best_value_rule.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tuning/value_evidence.h"

// The verdict on the leader: "migliore" when leaderIsBest, else which values
// it is not yet distinct from or which win more often. With a `tolerance` (a
// share), "entro P punti dal migliore" when leaderIsBest under it, else the
// values it is not yet within the tolerance of, or that win more often by
// more than it.
std::string evidenceVerdict(const std::vector<ValueEvidence>& values, int leader, double confidence, double tolerance = 0);
// The words that name `value` as the rule does: "45 e' migliore di tutti gli
// altri valori (95 %)", or with a tolerance "45 e' entro 1 punto dal
// migliore (95 %)".
std::string namedBestWords(const std::string& value, double confidence, double tolerance);
// A tolerance (a share) as the verdict writes it in points: "1 punto",
// "0.5 punti", "2 punti".
std::string toleranceText(double tolerance);
// A confidence as the verdict writes it: "95", "99.9".
std::string confidenceText(double confidence);
// Values as a verdict names them: "40", "40 e 50", "40, 50 e 55", then
// "... e altri 3" past the first six.
std::string listOfValues(const std::vector<std::string_view>& values);
