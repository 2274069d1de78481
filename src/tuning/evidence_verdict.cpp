// The verdict's Italian text.
#include "tuning/evidence_verdict.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "tuning/best_value_rule.h"

namespace {

// Values named in a verdict: the first few, then how many more.
constexpr std::size_t namedInVerdict = 6;

}  // namespace

std::string listOfValues(const std::vector<std::string_view>& values) {
    std::size_t shown = values.size() > namedInVerdict ? namedInVerdict : values.size();
    std::string text;
    for (std::size_t i = 0; i < shown; ++i) {
        // The closing " e " joins the last two only when nothing is cut. Of eight values the sixth
        // still follows a comma, since " e altri 2" brings the conjunction.
        if (i > 0) text += (i + 1 == shown && shown == values.size()) ? " e " : ", ";
        text += values[i];
    }
    if (shown < values.size()) text += " e altri " + std::to_string(values.size() - shown);
    return text;
}

std::string confidenceText(double confidence) {
    char text[48];
    // Rounded once to whole tenths, so the test for a whole number and the digits agree: 99.9
    // gives 999 and "99.9", while 99.97 gives 1000 and "100".
    long tenths = std::lround(confidence * 10);
    if (tenths % 10 == 0) std::snprintf(text, sizeof text, "%ld", tenths / 10);
    else std::snprintf(text, sizeof text, "%ld.%ld", tenths / 10, tenths % 10);
    return text;
}

std::string toleranceText(double tolerance) {
    // A share of 0.005 is 5 tenths of a point. The singular is chosen on the rounded tenths, so
    // 0.0101 also reads "1 punto".
    long tenths = std::lround(tolerance * 1000);
    std::string points = confidenceText(static_cast<double>(tenths) / 10);
    return points + (tenths == 10 ? " punto" : " punti");
}

// Tests nothing itself: the caller must have found the claim to hold, as evidenceVerdict does with
// leaderIsBest.
std::string namedBestWords(const std::string& value, double confidence, double tolerance) {
    std::string level = " (" + confidenceText(confidence) + " %)";
    if (tolerance > 0) return value + " e' entro " + toleranceText(tolerance) + " dal migliore" + level;
    return value + " e' migliore di tutti gli altri valori" + level;
}

std::string evidenceVerdict(const std::vector<ValueEvidence>& values, int leader, double confidence, double tolerance) {
    if (values.empty() || leader < 0) return "";
    const ValueEvidence& top = values[static_cast<std::size_t>(leader)];
    std::string name = top.value;
    if (values.size() == 1) return name + " e' l'unico valore del pool";
    // Asked before leaderIsBest, so that a leader with few seats is not called the best, whatever
    // its evidence says.
    if (top.seats < verdictMinSeats)
        return name + " in testa, ma con solo " + std::to_string(top.seats) + (top.seats == 1 ? " partita" : " partite") +
               ": servono altre partite";
    std::string level = " (" + confidenceText(confidence) + " %)";
    if (leaderIsBest(values, leader, confidence, tolerance)) return namedBestWords(name, confidence, tolerance);
    double alpha = comparisonAlpha(confidence, values.size());
    // Every value is compared, however few its seats: one that was hardly
    // played may still be anything, and the leader is not yet distinct from it.
    std::vector<std::string_view> close, better;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (static_cast<int>(i) == leader) continue;
        // A value goes to at most one list. First whether it beats the leader by more than the
        // tolerance, hence the negative sign; failing that, whether the leader's own claim against
        // it is still open. A value that meets neither test goes unnamed.
        if (toleratedLowerBound(values[i].strata, top.strata, alpha, -tolerance) > 0) better.push_back(values[i].value);
        else if (toleratedLowerBound(top.strata, values[i].strata, alpha, tolerance) <= 0) close.push_back(values[i].value);
    }
    std::string beyond = tolerance > 0 ? " di oltre " + toleranceText(tolerance) : "";
    // Values that win more often outweigh open comparisons: when there are some, `close` is left
    // out of the text.
    if (!better.empty())
        return name + " in testa, ma " + listOfValues(better) + (better.size() == 1 ? " vince" : " vincono") + " piu' spesso" + beyond +
               level + ": servono altre partite";
    if (tolerance > 0)
        return name + " in testa, ma non ancora entro " + toleranceText(tolerance) + " da " + listOfValues(close) + level +
               ": servono altre partite";
    return name + " in testa, ma non ancora distinto da " + listOfValues(close) + level + ": servono altre partite";
}
