// Switch reading and name derivation for a tournament start.
#include "shell/switches.h"

#include <cctype>
#include <cstdint>
#include <string>

#include "persist/kept_switches.h"
#include "platform/console.h"
#include "platform/program_end.h"
#include "shell/switch_table.h"
#include "shell/usage.h"
#include "state/refusals.h"
#include "state/tournament_state.h"

namespace {

// A switch that the side file keeps, given on the command line, wins over
// the value of a save it resumes.
void markGiven(char letter) {
    if (const KeptRow* row = keptSwitch(letter)) state.*row->given = 1;
}

void readSwitch(std::string_view arg) {
    if (arg == "--help") showHelp();
    char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(arg.size() > 1 ? arg[1] : '\0')));
    for (const SwitchRule& rule : switchRules()) {
        if (rule.letter != letter || letter == '\0') continue;
        if (rule.read == nullptr) showHelp();
        rule.read(arg);
        if (rule.kept == KeptIn::sideFile) markGiven(rule.letter);
        return;
    }
    screenPrint("\nErrore: switch sconosciuto %s\n", std::string(arg).c_str());
    endProgram(255);
}

}  // namespace

void readSwitches(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (!arg.empty() && arg[0] == '-') {
            readSwitch(arg);
        } else if (!state.commandFileName.set(arg)) {
            refuseLongText("il nome del file di comando", argv[i], static_cast<int>(NameText::capacity));
        }
    }
}

namespace {

// Keeps what follows the last "\" and then the last "/".
template <class Text>
void stripDirectories(Text& text) {
    text.removeThrough('\\');
    text.removeThrough('/');
}

void refuseReportName() {
    refuseLongText("il nome del file dei risultati", state.outputBaseArg.c_str(), static_cast<int>(ShortText::capacity));
}

}  // namespace

void deriveNames() {
    if (!state.commandFileName.contains('.') && !state.commandFileName.append(".rob"))
        refuseLongText("il nome del file di comando", state.commandFileName.c_str(), static_cast<int>(NameText::capacity) - 4);
    if (state.outputBaseArg.empty()) {
        state.outputBaseArg = state.commandFileName;
        stripDirectories(state.outputBaseArg);
        state.outputBaseArg.cutAt('.');
        state.tournamentName = state.outputBaseArg;
        if (!state.outputBaseArg.append(".sco") || !state.reportFileName.set(state.outputBaseArg.view())) refuseReportName();
    } else {
        state.tournamentName = state.outputBaseArg;
        // The directories go first: a dot in one ("../sib/keep.txt") does not cut the name.
        stripDirectories(state.tournamentName);
        state.tournamentName.cutAt('.');
        if (!state.outputBaseArg.contains('.') && !state.outputBaseArg.append(".sco")) refuseReportName();
        if (!state.reportFileName.set(state.outputBaseArg.view())) refuseReportName();
    }
    // A name such as ".rob" or "-d=out/" leaves nothing to name the WorkDir.
    if (state.tournamentName.empty()) {
        screenPrint("\nErrore: nome del torneo vuoto\n");
        endProgram(255);
    }
    // The name is the WorkDir on the copy and preprocessor lines, where "<"
    // or ">" would read or replace a file of StartDir instead.
    if (state.tournamentName.contains('<') || state.tournamentName.contains('>')) {
        screenPrint("\nErrore: il nome del torneo %s contiene un carattere non ammesso (< >)\n", state.tournamentName.c_str());
        endProgram(255);
    }
}
