// The rule is the text, not the schedule: whatever order the runs come in,
// a redirected output gets one line for each change of the text (and the
// first line of every program run, a resume's included).
#include "match/progress_line.h"

#include <string>

#include "platform/console.h"
#include "state/tournament_state.h"

void showProgressLine(std::string_view text, int row) {
    if (screenIsTerminal()) {
        gotoXY(1, row);
        screenPrint("%.*s", static_cast<int>(text.size()), text.data());
        clearToEndOfLine();
        return;
    }
    if (text == state.progressLinePrinted) return;
    state.progressLinePrinted = text;
    screenPrint("%s\n", state.progressLinePrinted.c_str());
}

void forgetProgressLine() { state.progressLinePrinted.clear(); }
