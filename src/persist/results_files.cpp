#include "persist/results_files.h"

#include <memory>
#include <string>

#include "platform/files.h"
#include "state/tournament_state.h"
#include "tuning/grid_chart.h"
#include "tuning/report.h"
#include "tuning/value_chart.h"
#include "tuning/value_results.h"

namespace {

std::string fileName(const char* extension) { return std::string(state.tournamentName.view()) + extension; }

bool writeWhole(const std::string& name, const std::string& text, const char* mode) {
    std::string temp = name + ".tmp";
    std::unique_ptr<File> out = File::open(temp, mode);
    // The text is committed and the file closed before the rename, so `name` keeps its former
    // content until the new one is complete.
    bool written = out != nullptr && out->write(text) && out->commit();
    if (out != nullptr) written = out->close() && written;
    if (written && renameFile(temp, name)) return true;
    deleteFile(temp);
    return false;
}

}  // namespace

// The report file is rewritten whole.
bool writeReportFile(int32_t entryCount) {
    std::unique_ptr<File> file = File::open(state.reportFileName.view(), "wt");
    if (file == nullptr) return false;
    writeBestValues(file.get(), 100, entryCount);
    return file->close();
}

bool writeValueResults() {
    ChartInput chart;
    if (!gatherValueResults(chart.results)) return false;
    chart.tournamentName = state.tournamentName.view();
    chart.verdict = valueVerdict(chart.results);
    chart.named = namedValue(chart.results);
    // The table is a DOS text file like the program's others: CR LF, as RFC 4180 has it too.
    bool table = writeWhole(fileName(".csv"), valueCsvText(chart.results), "wt");
    // Two parameters or more: a map of the cells in the place of the bars.
    const bool map = state.parameterGrid.names.size() >= 2;
    bool svg = writeWhole(fileName(".svg"), map ? gridChartSvg(chart, state.parameterGrid) : valueChartSvg(chart), "wb");
    return table && svg;
}
