// The per-value results as text: the values gathered in the standings'
// order with their tallies and estimates, the rows of <tournamentName>.csv,
// and the final screen's verdict and stop lines. The files themselves are
// written by persist/results_files.
#include "tuning/value_results.h"

#include "platform/console.h"
#include "state/csv_text.h"
#include "state/tournament_state.h"
#include "tuning/report.h"
#include "tuning/draw_policy.h"
#include "tuning/best_value_rule.h"
#include "tuning/evidence_verdict.h"
#include "tuning/value_evidence.h"

namespace {

// Share, low and high bound in percent; empty cells when nothing was played.
std::string shareCells(const WinShare& share) {
    if (!share.known) return ",,";
    return percentText(share.share) + "," + percentText(share.low) + "," + percentText(share.high);
}

std::string csvRow(const ValueResult& r) {
    std::string row = valueCsvFields(state.parameterGrid, r.value) + "," + std::to_string(r.counts.seats()) + "," + std::to_string(r.counts.wins) + "," +
                      std::to_string(r.counts.ties) + "," + std::to_string(r.counts.losses) + ",";
    // A value never played has no share: its percent cells stay empty.
    row += shareCells(r.share) + "," + std::to_string(r.copies) + ",";
    row += shareCells(r.balanced) + ",";
    return row + std::to_string(r.strataMet) + "/" + std::to_string(r.strataAll) + "\n";
}

WinShare balancedShare(const ScheduleEstimate& b) {
    WinShare share;
    share.known = b.played;
    share.share = b.rate;
    share.low = b.low95;
    share.high = b.high95;
    return share;
}

std::vector<ValueEvidence> evidenceOfResults(const std::vector<ValueResult>& results) {
    std::vector<std::string> values;
    for (const ValueResult& r : results) values.push_back(r.value);
    return evidenceOf(state.valueTallies, values);
}

std::string fileName(const char* extension) { return std::string(state.tournamentName.view()) + extension; }

}  // namespace

bool gatherValueResults(std::vector<ValueResult>& results) {
    results.clear();
    std::vector<StandingsRow> rows;
    if (!readStandings(rows)) return false;
    const TallyIndex index(state.valueTallies);
    for (const StandingsRow& row : rows) {
        ValueResult& r = results.emplace_back();
        r.value = row.value;
        r.copies = row.copies;
        const ValueTally* tally = index.find(row.value);
        if (tally != nullptr) r.counts = tally->total;
        r.share = winShare(r.counts.wins, r.counts.seats());
    }
    std::vector<ValueEvidence> evidence = evidenceOfResults(results);
    for (std::size_t i = 0; i < results.size(); ++i) {
        ScheduleEstimate b = scheduleEstimate(evidence[i].strata);
        results[i].balanced = balancedShare(b);
        results[i].strataMet = b.met;
        results[i].strataAll = b.strata;
    }
    return true;
}

std::size_t namedValue(const std::vector<ValueResult>& results) {
    int leader = evidenceLeader(evidenceOfResults(results), verdictMinSeats, verdictLeaderChoice());
    return leader < 0 ? 0 : static_cast<std::size_t>(leader);
}

std::string valueVerdict(const std::vector<ValueResult>& results) {
    if (results.empty()) return "";
    std::vector<ValueEvidence> evidence = evidenceOfResults(results);
    int leader = evidenceLeader(evidence, verdictMinSeats, verdictLeaderChoice());
    // Named by the rule after some run, the value stays the best while it
    // leads: the rule holds at every look, the one it was met at included.
    if (leader >= 0 && !state.bestNamed.empty() && evidence[static_cast<std::size_t>(leader)].value == state.bestNamed.view())
        return namedBestWords(evidence[static_cast<std::size_t>(leader)].value, verdictConfidence(), verdictTolerance());
    return evidenceVerdict(evidence, leader, verdictConfidence(), verdictTolerance());
}


std::string valueCsvText(const std::vector<ValueResult>& results) {
    std::string text = valueCsvHeader(state.parameterGrid) + ",partite,vittorie,pareggi,sconfitte,vittorie_pct,min95_pct,max95_pct,copie,bilanciato_pct,"
                       "bil_min95_pct,bil_max95_pct,incontri_visti\n";
    for (const ValueResult& r : results) text += csvRow(r);
    return text;
}

namespace {
}  // namespace

void announceStop(const std::string& line) { state.stopLine = line; }

void showStopLine() {
    if (!state.stopLine.empty()) screenPrint("%s\n", state.stopLine.c_str());
}

void showValueVerdict(bool written) {
    showStopLine();
    std::vector<ValueResult> results;
    if (gatherValueResults(results)) screenPrint(" %s\n", valueVerdict(results).c_str());
    std::string csv = fileName(".csv"), svg = fileName(".svg");
    if (written) screenPrint(" Risultati per valore nei file %s e %s\n", csv.c_str(), svg.c_str());
    else screenPrint(" Risultati per valore non salvati nei file %s e %s\n", csv.c_str(), svg.c_str());
}
