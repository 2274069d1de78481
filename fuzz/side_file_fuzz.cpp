// The side file reader on arbitrary bytes, against a fixed pool: it either
// refuses the file (exit code 255, WorkDir removed) or gives tallies of
// distinct pool values with counts that are no negative numbers and entries
// that add up to them; what it accepted is written back to the same text.
#include <cstring>
#include <set>
#include <string>

#include "fuzz_support.h"
#include "persist/side_file.h"
#include "state/tournament_state.h"

namespace {

const std::set<std::string> poolValues = {"10", "20", "30", "a,b"};

void fillPool() {
    int32_t k = 0;
    for (const std::string& v : poolValues) std::memcpy(poolSlot(k++), v.c_str(), v.size() + 1);
    state.poolCount = k;
}

FUZZ_CHECK void checkTallies() {
    std::set<std::string> seen;
    for (const ValueTally& t : state.valueTallies.values) {
        std::string value(t.value.view());
        if (!poolValues.count(value)) fuzz::fail("a tally of a value that is not in the pool");
        if (!seen.insert(value).second) fuzz::fail("a value tallied twice");
        if (t.total.wins < 0 || t.total.ties < 0 || t.total.losses < 0) fuzz::fail("a negative count");
        int64_t wins = 0, ties = 0, losses = 0;
        for (const StratumTally& s : t.strata) {
            wins += s.counts.wins;
            ties += s.counts.ties;
            losses += s.counts.losses;
        }
        if (wins != t.total.wins || ties != t.total.ties || losses != t.total.losses) fuzz::fail("entries that do not add up");
    }
    if (state.drawPolicy != 0 && state.drawPolicy != 1) fuzz::fail("an unknown draw");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (fuzz::home(), true);
    (void)started;
    fuzz::resetState();
    state.tournamentName.set("fz");
    state.quiet = 1;
    fillPool();
    fuzz::makeDirectory("fz");
    std::string text(reinterpret_cast<const char*>(data), size);
    fuzz::writeFile("fz.esi", text);
    int code = fuzz::exitCodeOf([] { readSideFile(5); });
    if (code == -1) {
        checkTallies();
        std::string again = sideFileText(5);
        fuzz::writeFile("fz.esi", again);
        state.valueTallies = {};
        if (fuzz::exitCodeOf([] { readSideFile(5); }) != -1 || sideFileText(5) != again)
            fuzz::fail("accepted tallies do not read back the same");
    } else if (code != 255) {
        fuzz::fail("refused with a code other than 255");
    } else if (fuzz::exists("fz")) {
        fuzz::fail("refused, but the WorkDir stays");
    }
    fuzz::goHome();
    fuzz::removeTree("fz");
    return 0;
}
