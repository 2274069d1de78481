// The share comes from balancedEstimateOf, the estimate the verdict, the
// table and the bayes draw read, so the four always agree.
#include "tuning/balanced_standings.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "state/tournament_state.h"
#include "tuning/balanced_estimate.h"
#include "tuning/draw_policy.h"
#include "tuning/value_tallies.h"

namespace {

// A value without a tally gets the default estimate, whose `played` is false, so callers handle it
// like one not played yet.
BalancedEstimate estimateOf(const TallyIndex& index, const char* value) {
    const ValueTally* tally = index.find(value);
    return tally == nullptr ? BalancedEstimate{} : balancedEstimateOf(*tally);
}

}  // namespace

bool standingsByBalancedShare() { return state.drawPolicy == bayesDraw; }

void orderByBalancedShare(int16_t* order, int count, const StandingsRow* rows) {
    // Indexed by row, not by position in `order`, because the comparator receives row indices:
    // each entry of `order` must lie in 0 to count - 1.
    std::vector<BalancedEstimate> estimates(static_cast<std::size_t>(count));
    const TallyIndex index(state.valueTallies);
    for (int i = 0; i < count; ++i) estimates[static_cast<std::size_t>(order[i])] = estimateOf(index, rows[order[i]].value);
    std::stable_sort(order, order + count, [&](int16_t a, int16_t b) {
        const BalancedEstimate& x = estimates[static_cast<std::size_t>(a)];
        const BalancedEstimate& y = estimates[static_cast<std::size_t>(b)];
        // Settled before the rates, since an unplayed value's default rate of 0 would otherwise
        // tie with a played value that never won.
        if (x.played != y.played) return x.played;
        // Two unplayed values, or two equal rates, compare false both ways, which leaves their
        // order to the stable sort.
        return x.played && x.rate > y.rate;
    });
}

// The dash stands after 15 characters, as in the rows (six for the copies, nine spaces), so the
// widths must change together.
const char* balancedStandingsHeader() { return " Ripetizioni   -   Valore             Bilanciato\n"; }

std::string balancedStandingsRow(const StandingsRow& row) {
    const BalancedEstimate estimate = estimateOf(TallyIndex(state.valueTallies), row.value);
    char text[96];
    if (!estimate.played) {
        std::snprintf(text, sizeof text, "%6ld         - %20s\n", static_cast<long>(row.copies), row.value);
    } else {
        const std::string share = percentText(estimate.rate) + " %";
        std::snprintf(text, sizeof text, "%6ld         - %20s   %8s\n", static_cast<long>(row.copies), row.value, share.c_str());
    }
    return text;
}
