// The switches' readers and the one table of them.
#include "shell/switch_table.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "platform/async_runner.h"
#include "platform/console.h"
#include "platform/program_end.h"
#include "state/refusals.h"
#include "state/tournament_state.h"
#include "tuning/draw_policy.h"

namespace {

// The text of a switch: from its fourth character on, whatever the third is.
std::string_view switchText(std::string_view arg) { return arg.size() < 4 ? std::string_view() : arg.substr(3); }

template <class Text>
void storeSwitchText(Text& field, std::string_view arg) {
    if (!field.set(switchText(arg))) refuseLongText("lo switch", std::string(arg).c_str(), static_cast<int>(Text::capacity));
}

// A switch whose value is not one it takes, named with the values it takes.
[[noreturn]] void refuseSwitchValue(std::string_view arg, const std::string& allowed) {
    screenPrint("\nErrore: valore non valido nello switch %s (%s)\n", std::string(arg).c_str(), allowed.c_str());
    endProgram(255);
}

// A number switch's value: "=", then blanks, an optional sign and at least
// one digit (what follows the digits is not looked at, as "-m=3abc" gives 3),
// within [lowest, highest]. Anything else is refused, naming the switch.
int16_t switchNumberIn(std::string_view arg, int32_t lowest, int32_t highest) {
    std::size_t at = arg.find('=');
    std::size_t i = at == std::string_view::npos ? arg.size() : at + 1;
    while (i < arg.size() && (arg[i] == ' ' || (arg[i] >= '\t' && arg[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < arg.size() && (arg[i] == '+' || arg[i] == '-')) negative = arg[i++] == '-';
    bool digits = i < arg.size() && arg[i] >= '0' && arg[i] <= '9';
    int64_t value = 0;
    for (; digits && i < arg.size() && arg[i] >= '0' && arg[i] <= '9'; ++i) value = std::min<int64_t>(value * 10 + (arg[i] - '0'), INT32_MAX + 1LL);
    if (negative) value = -value;
    if (!digits || value < lowest || value > highest)
        refuseSwitchValue(arg, "da " + std::to_string(lowest) + " a " + std::to_string(highest));
    return static_cast<int16_t>(value);
}

// The most copies a reward or penalty can move: the whole pool.
constexpr int32_t mostCopies = poolSlots;

void readFaceToFace(std::string_view) { state.faceToFace = 1; }
void readLogSwitch(std::string_view) { state.logMode = 1; }
void readQuiet(std::string_view) { state.quiet = 1; }
void readWinReward(std::string_view arg) { state.winReward = switchNumberIn(arg, 0, mostCopies); }
void readDrawReward(std::string_view arg) { state.drawReward = switchNumberIn(arg, 0, mostCopies); }
void readLossPenalty(std::string_view arg) { state.lossPenalty = switchNumberIn(arg, 0, mostCopies); }
void readOutputName(std::string_view arg) { storeSwitchText(state.outputBaseArg, arg); }

// -j alone: a run at a time for every processor this process may use.
void readLanes(std::string_view arg) {
    const int processors = usableProcessors() < maxLanes ? usableProcessors() : maxLanes;
    state.laneCount = arg.size() == 2 ? static_cast<int16_t>(processors) : switchNumberIn(arg, 1, maxLanes);
}

void readTestedRobot(std::string_view arg) {
    if (arg.size() <= 3) return;
    state.extraFirstRobot = 1;
    storeSwitchText(state.robotEntries[0], arg);
}

void readMatches(std::string_view arg) {
    state.matchesOverrideSet = 1;
    state.matchesOverride = switchNumberIn(arg, 1, INT16_MAX);
}

void readCounter(std::string_view arg) {
    if (arg.size() > 3) storeSwitchText(state.counterCommand, arg);
}

// -a alone keeps the command file's count for the Face2Face phase.
void readTwoPhase(std::string_view arg) {
    state.twoPhase = 1;
    state.phaseOneMatches = arg.find('=') == std::string_view::npos ? 0 : switchNumberIn(arg, 0, INT16_MAX);
}

// -s=pool or -s=bayes, in either case: how each run's value is drawn.
void readDrawPolicy(std::string_view arg) {
    std::string name(switchText(arg));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!drawPolicyNamed(name, state.drawPolicy)) refuseSwitchValue(arg, "pool o bayes");
}

// The tenths of -x=c and -e=P: digits, then at most one decimal after a dot, and
// nothing else; -1 for any other text.
int32_t confidenceTenths(std::string_view text) {
    std::size_t dot = text.find('.');
    std::string_view whole = text.substr(0, dot), tenth = dot == std::string_view::npos ? "" : text.substr(dot + 1);
    auto digitsOnly = [](std::string_view t) { return t.find_first_not_of("0123456789") == std::string_view::npos; };
    if (whole.empty() || whole.size() > 3 || !digitsOnly(whole) || !digitsOnly(tenth) || tenth.size() > 1) return -1;
    if (dot != std::string_view::npos && tenth.empty()) return -1;
    return std::stoi(std::string(whole)) * 10 + (tenth.empty() ? 0 : tenth[0] - '0');
}

// -x alone stops at 95 %; -x=c at c, from 80 to 99.9.
void readStop(std::string_view arg) {
    int32_t tenths = arg.size() == 2 ? 950 : arg[2] == '=' ? confidenceTenths(arg.substr(3)) : -1;
    if (tenths < 800 || tenths > 999) refuseSwitchValue(arg, "da 80 a 99.9");
    state.stopTenths = static_cast<int16_t>(tenths);
}

// -e=P: the tolerance in points, 0 to 20 to a tenth (0: none).
void readTolerance(std::string_view arg) {
    int32_t tenths = arg.size() > 3 && arg[2] == '=' ? confidenceTenths(arg.substr(3)) : -1;
    if (tenths < 0 || tenths > 200) refuseSwitchValue(arg, "da 0 a 20");
    state.toleranceTenths = static_cast<int16_t>(tenths);
}

// Every switch the program knows, in the order of the usage screen, where
// each shows its line: a new switch is one more row here and its field in
// the record; if a save keeps it in the side file, its row of
// persist/kept_switches too, and KeptIn::sideFile here.
constexpr SwitchRule switchTable[] = {
    {'d', readOutputName, "-d=x  : files di output del tipo x.est\n", KeptIn::nowhere},
    {'r', readTestedRobot, "-r=x.r: aggiunge x.r come primo robot\n", KeptIn::saveFile},
    {'f', readFaceToFace, "-f    : attiva modalita' Face2Face\n", KeptIn::saveFile},
    {'a', readTwoPhase, "-a[=x]: esegue il torneo F2F e poi il 4vs4 (F2F con x ripetizioni per incontro)\n", KeptIn::saveFile},
    {'m', readMatches, "-m=x  : x incontri per match \n", KeptIn::saveFile},
    {'t', readLogSwitch, "-t    : crea il file di log  \n", KeptIn::saveFile},
    {'c', readCounter, "\"-c=x\": esegue il prog. esterno di conteggio (p.es. \"-c=puntex torneo /a\")\n", KeptIn::saveFile},
    {'q', readQuiet, "-q    : modalita' 'QUIET' per i batch\n", KeptIn::nowhere},
    {'w', readWinReward, "-w=x  : premio per vittoria (default=3)\n", KeptIn::sideFile},
    {'p', readDrawReward, "-p=x  : premio per pareggio (default=0)\n", KeptIn::sideFile},
    {'l', readLossPenalty, "-l=x  : penalita' per sconfitta (default=1)\n", KeptIn::sideFile},
    {'s', readDrawPolicy, "-s=x  : scelta del valore: pool (default) o bayes\n", KeptIn::sideFile},
    {'j', readLanes, "-j[=x]: x partite alla volta, da 1 a %d (default=1; -j: una per processore)\n", KeptIn::nowhere},
    {'x', readStop, "-x[=c]: si ferma quando il migliore e' noto al c %% (80-99.9, default=95)\n", KeptIn::sideFile},
    {'e', readTolerance, "-e=P  : basta un valore entro P punti dal migliore (0-20, default=0)\n", KeptIn::sideFile},
    {'h', nullptr, nullptr, KeptIn::nowhere},
    {'?', nullptr, nullptr, KeptIn::nowhere},
};

}  // namespace

std::span<const SwitchRule> switchRules() { return switchTable; }
