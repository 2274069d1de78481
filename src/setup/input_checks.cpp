// What a start is refused for before it creates anything. The names a robot
// takes in the WorkDir follow the staging: the entry without its directories,
// and for a source also the compiled robot the preprocessor writes beside it.
#include "setup/input_checks.h"

#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "persist/run_table.h"
#include "persist/save_commit.h"
#include "persist/side_file.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/program_end.h"
#include "persist/tournament_head.h"
#include "state/refusals.h"
#include "state/tournament_state.h"

namespace {

// An entry as staging reads it: up to its first carriage return, then line feed.
std::string entryOf(int slot) {
    std::string_view entry = state.robotEntries[slot].view();
    entry = entry.substr(0, entry.find('\r'));
    return std::string(entry.substr(0, entry.find('\n')));
}

bool isSourceName(const std::string& name) {
    return name.find(".pr") != std::string::npos || name.find(".PR") != std::string::npos;
}

// The file names robot `slot` takes in the WorkDir.
std::vector<std::string> stagedNames(int slot) {
    std::string name = entryOf(slot);
    for (char separator : {':', '\\', '/'}) name = name.substr(name.rfind(separator) + 1);
    if (!isSourceName(name)) return {name};
    return {name, name.substr(0, name.find('.')) + ".r"};
}

bool shareAName(int a, int b) {
    for (const std::string& x : stagedNames(a))
        for (const std::string& y : stagedNames(b))
            if (x == y) return true;
    return false;
}

// True when a directory of `entry` has the WorkDir's name: the path may lead
// through the WorkDir, to a copy that the staging makes.
bool passesTheWorkDir(const std::string& entry) {
    const std::string_view workDir = state.tournamentName.view();
    std::size_t start = 0;
    for (std::size_t end; (end = entry.find_first_of("/\\", start)) != std::string::npos; start = end + 1)
        if (std::string_view(entry).substr(start, end - start) == workDir) return true;
    return false;
}

// Not there, and not to be made by the staging either, which writes only
// into the WorkDir.
bool missingForGood(const std::string& entry) {
    return fileKind(entry) == FileKind::missing && !passesTheWorkDir(entry);
}

// One robot seated twice is allowed; two robots under one name are not, and
// no opponent may take a name of the robot under test (its copy would
// replace the source, or the robot under test would play itself).
void refuseNameClashes() {
    for (int a = 0; a < state.robotCount; ++a)
        for (int b = a + 1; b < state.robotCount; ++b) {
            if (!shareAName(a, b)) continue;
            const std::string first = entryOf(a), second = entryOf(b);
            // A robot that is not there is reported as missing by the staging.
            if (missingForGood(first) || missingForGood(second)) continue;
            if (a == 0) {
                // A first robot that is no source is refused by the staging in
                // words of its own.
                if (!isSourceName(stagedNames(0).front())) continue;
                screenPrint("\nErrore: il robot %s prende il nome del robot in prova %s\n", second.c_str(), first.c_str());
                endProgram(255);
            }
            if (first == second || sameFile(first, second)) continue;
            screenPrint("\nErrore: i robot %s e %s avrebbero lo stesso nome nella directory del torneo\n", first.c_str(),
                        second.c_str());
            endProgram(255);
        }
}

void refuseTooFewRobots() {
    const int needed = state.faceToFace && !state.twoPhase ? 2 : 4;
    if (state.robotCount >= needed) return;
    screenPrint("\nErrore nel file %s\nTroppo pochi robot per la modalita' %s: %d (min %d)\n", state.commandFileName.c_str(),
                needed == 2 ? "Face2Face" : "4vs4", state.robotCount, needed);
    endProgram(255);
}

std::string withExtension(const char* extension) { return std::string(state.tournamentName.view()) + extension; }

// The report is rewritten at every refresh: it must not be one of the
// files the tournament reads or keeps, and its directory must be there now,
// not only when the first standings are written.
void refuseReportOverInput() {
    const std::string report(state.reportFileName.view());
    std::vector<std::string> own = {std::string(state.commandFileName.view()), withExtension(".mem"), withExtension(".mes"),
                                    withExtension(".dat"), withExtension(".log"), withExtension(".csv"), withExtension(".svg"),
                                    withExtension(sideFileExtension), withExtension(runTableExtension),
                                    withExtension(commitRecordExtension), std::string(state.tournamentName.view()),
                                    "crobots.exe", "ppc.exe", "patch.dat", "cmnd"};
    for (int slot = 0; slot < state.robotCount; ++slot) own.push_back(entryOf(slot));
    for (const std::string& name : own) {
        if (!sameFile(report, name)) continue;
        screenPrint("\nErrore: il file dei risultati %s sovrascriverebbe %s\n", report.c_str(), name.c_str());
        endProgram(255);
    }
    if (!isDirectory(directoryOf(report))) {
        screenPrint("\nErrore: la directory del file dei risultati %s non esiste\n", report.c_str());
        endProgram(255);
    }
    if (isDirectory(report)) refuseNotRegular(report.c_str());
}

// No file name holds a NUL byte: the entry would name another file than it shows.
void refuseNullInEntry(int slot, int source) {
    const std::string entry = entryOf(slot);
    const std::size_t nul = entry.find('\0');
    if (nul == std::string::npos) return;
    const std::string file = source == fromCommandFile ? std::string(state.commandFileName.view()) : withExtension(".dat");
    screenPrint("\nErrore nel file %s\nIl robot %d (%s) contiene un carattere nullo\n", file.c_str(), slot + 1,
                entry.substr(0, nul).c_str());
    endProgram(255);
}

}  // namespace

void checkTournamentInputs(int source) {
    for (int slot = 0; slot < state.robotCount; ++slot) refuseNullInEntry(slot, source);
    for (int slot = 0; slot < state.robotCount; ++slot) requireRegularIfPresent(entryOf(slot));
    for (const char* tool : {"ppc.exe", "crobots.exe", "patch.dat"}) requireRegularIfPresent(tool);
    refuseNameClashes();
    // A save was checked when its tournament began.
    if (source != fromCommandFile) return;
    refuseTooFewRobots();
    refuseReportOverInput();
    refuseToolFileNames();
}

namespace {

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// The tool a name of StartDir would stand for, or nullptr.
const char* toolNamed(std::string_view name) {
    for (const char* tool : {"crobots.exe", "ppc.exe", "patch.dat"})
        if (sameNameIgnoringCase(name, tool)) return tool;
    return nullptr;
}

[[noreturn]] void refuseOverTool(const std::string& file, const char* tool) {
    screenPrint("\nErrore: il file %s del torneo %s sovrascriverebbe %s\n", file.c_str(), state.tournamentName.c_str(), tool);
    endProgram(255);
}

}  // namespace

void refuseToolFileNames() {
    constexpr std::array ownExtensions = {".dat", ".mes", sideFileExtension, ".sco", ".csv", ".svg", ".log"};
    for (const char* extension : ownExtensions) {
        const std::string file = withExtension(extension);
        if (const char* tool = toolNamed(file)) refuseOverTool(file, tool);
    }
    // A report of StartDir named by -d or D= is one of its files too.
    const std::string report(state.reportFileName.view());
    if (report.find_first_of("/\\:") != std::string::npos) return;
    if (const char* tool = toolNamed(report)) refuseOverTool(report, tool);
}
