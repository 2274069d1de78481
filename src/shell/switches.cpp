// Switch reading and name derivation for a tournament start.
#include "shell/switches.h"

#include <cctype>

#include "platform/console.h"
#include "platform/program_end.h"
#include "shell/refuse.h"
#include "state/tournament_state.h"

int32_t numberAfterEquals(std::string_view text) {
    std::size_t at = text.find('=');
    if (at == std::string_view::npos) return 0;
    std::size_t i = at + 1;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    uint32_t n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) n = n * 10u + static_cast<uint32_t>(text[i] - '0');
    return static_cast<int32_t>(negative ? 0u - n : n);
}

namespace {

int16_t switchNumber(std::string_view arg) { return static_cast<int16_t>(static_cast<uint16_t>(numberAfterEquals(arg))); }

// The text of a switch: from its fourth character on, whatever the third is.
std::string_view switchText(std::string_view arg) { return arg.size() < 4 ? std::string_view() : arg.substr(3); }

template <class Text>
void storeSwitchText(Text& field, std::string_view arg) {
    if (!field.set(switchText(arg))) refuseLongText("lo switch", std::string(arg).c_str(), static_cast<int>(Text::capacity));
}

void readSwitch(std::string_view arg) {
    switch (std::tolower(static_cast<unsigned char>(arg.size() > 1 ? arg[1] : '\0'))) {
    case 'f': state.faceToFace = 1; break;
    case 'r':
        if (arg.size() > 3) {
            state.extraFirstRobot = 1;
            storeSwitchText(state.robotEntries[0], arg);
        }
        break;
    case 'm':
        state.matchesOverrideSet = 1;
        state.matchesOverride = switchNumber(arg);
        break;
    case 't': state.logMode = 1; break;
    case 'q': state.quiet = 1; break;
    case 'w': state.winReward = switchNumber(arg); break;
    case 'p': state.drawReward = switchNumber(arg); break;
    case 'l': state.lossPenalty = switchNumber(arg); break;
    case 'd': storeSwitchText(state.outputBaseArg, arg); break;
    case 'c':
        if (arg.size() > 3) storeSwitchText(state.counterCommand, arg);
        break;
    case 'a':
        state.twoPhase = 1;
        state.phaseOneMatches = switchNumber(arg);
        break;
    default: break;  // other letters are ignored without a message
    }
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
        state.tournamentName.cutAt('.');
        stripDirectories(state.tournamentName);
        if (!state.outputBaseArg.contains('.') && !state.outputBaseArg.append(".sco")) refuseReportName();
        if (!state.reportFileName.set(state.outputBaseArg.view())) refuseReportName();
    }
    // A name such as ".rob" or "-d=out/" leaves nothing to name the WorkDir.
    if (state.tournamentName.empty()) {
        screenPrint("\nErrore: nome del torneo vuoto\n");
        endProgram(255);
    }
}
