// WorkDir creation, robot staging, clean-up and the stop operations. Every
// deletion of staged files happens inside the WorkDir, never in StartDir,
// where the user's own robots of the same names lie.
#include "setup/workdir.h"

#include <string>

#include "platform/async_runner.h"
#include "platform/command_runner.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/program_end.h"
#include "setup/error_file.h"
#include "setup/lanes.h"
#include "state/program_stop.h"
#include "state/tournament_state.h"

namespace {


void closeLogAndCleanUp();
void registerStopCleanUps();

// Registered before main runs, so that every stop cleans up whatever WorkDir
// the tournament's name finds, as it always has.
const bool stopCleanUpsRegistered = (registerStopCleanUps(), true);

std::string inWorkDir(std::string_view name) {
    return std::string(state.tournamentName.view()) + "\\" + std::string(name);
}

// A name as it is opened or deleted: the slot without its trailing blank.
std::string fileNameOf(const RobotArgText& slot) {
    std::string_view v = slot.view();
    return std::string(v.substr(0, v.find(' ')));
}

// Characters no DOS file name holds, and which would redirect the game line.
bool holdsRedirection(std::string_view name) { return name.find_first_of("<>|") != std::string_view::npos; }

void checkRobotExists(int slot) {
    std::string name = fileNameOf(state.robotArgs[slot]);
    if (holdsRedirection(name) || File::open(name, "rb") == nullptr) {
        screenPrint("Robot: %s\n", name.c_str());
        setupError(compileError);
    }
}

// Keeps the file name: what follows the last ":", "\" or (on Linux) "/".
void stripDirectories(RobotArgText& slot) {
    slot.removeThrough(':');
    slot.removeThrough('\\');
    slot.removeThrough('/');
}

// The mark tells `tornix save DIR` that DIR holds a running tournament.
void writeWorkDirMark() {
    std::unique_ptr<File> mark = File::open(inWorkDir(workDirMark), "wt");
    if (mark != nullptr) mark->print("%s\n", state.tournamentName.c_str());
}

[[noreturn]] void stopStaging(const char* message) {
    deleteStagedTools();
    screenPrint("%s", message);
    endProgram(255);
}

void copyRobotIntoWorkDir(int slot) {
    std::string copy = "copy >nul " + std::string(state.robotArgs[slot].view());
    stripDirectories(state.robotArgs[slot]);
    copy += state.tournamentName.view();
    if (runCommand(copy) != 0) stopStaging("Errore nell'apertura dei files\n");
}

bool isSource(const RobotArgText& name) { return name.contains(".pr") || name.contains(".PR"); }

// An opponent given as a source: the preprocessor leaves its compiled robot
// beside the copy, which then goes.
void preprocessOpponent(int slot) {
    std::string line = "ppc <nul >nul " + inWorkDir(state.robotArgs[slot].view());
    const std::string errors = inWorkDir(errorFileName);
    RunOptions options{errors, {}};
    options.wholeRun = true;
    if (runCommand(line, options) != 0) {
        deleteStagedTools();
        screenPrint("Errore nel file %s.rob\no nell'utilizzo del preprocessore\n", state.tournamentName.c_str());
        showErrorTail(errors);
        deleteFile(errors);
        endProgram(255);
    }
    deleteFile(errors);
    deleteFile(inWorkDir(fileNameOf(state.robotArgs[slot])));
    state.robotArgs[slot].cutAt('.');
    state.robotArgs[slot].append(".r ");
}

void stageRobot(int slot) {
    state.robotEntries[slot].cutAt('\r');
    state.robotEntries[slot].cutAt('\n');
    state.robotArgs[slot].set(state.robotEntries[slot].view());
    checkRobotExists(slot);
    state.robotArgs[slot].append(' ');
    copyRobotIntoWorkDir(slot);
    if (slot == 0) return;
    if (isSource(state.robotArgs[slot])) preprocessOpponent(slot);
    if (!state.robotArgs[slot].contains(".r") && !state.robotArgs[slot].contains(".R")) {
        screenPrint("Robot: %s\n", state.robotArgs[slot].c_str());
        setupError(compileError);
    }
}

void settleRobotUnderTest() {
    if (!isSource(state.robotArgs[0])) {
        deleteStagedTools();
        screenPrint("Errore\n Il primo robot non e' del tipo *.pr\nRobot:%s\n", state.robotArgs[0].c_str());
        endProgram(255);
    }
    state.testedSourceName = state.robotArgs[0];
    state.robotArgs[0].cutAt('.');
    state.robotArgs[0].append(".r ");
}

}  // namespace

void createWorkDir() {
    if (!makeDirectory(state.tournamentName.view())) {
        const char* name = state.tournamentName.c_str();
        // Nothing there: the directory cannot be made, and no tournament runs.
        if (!lastFailureWasExisting()) {
            const std::string reason = lastFailureReason();
            screenPrint("\nErrore: non riesco a creare la directory %s\n%s\n", name, reason.c_str());
            endProgram(255);
        }
        screenPrint("E' in corso un'altro torneo nella directory %s !\n", name);
        screenPrint("\nSe la directory %s e' stata creata da una esecuzione non andata a buon fine,\n eliminarla prima di lanciare %s\n",
                    name, state.programTitle.c_str());
        screenPrint("\n\nAltrimenti utilizzare -d=xxxx per cambiare directory di destinazione\n");
        endProgram(255);
    }
    state.workDirCreated = 1;
    state.insideWorkDir = 0;
    writeWorkDirMark();
}

void stageRobots() {
    for (int slot = 0; slot < state.robotCount; ++slot) stageRobot(slot);
    settleRobotUnderTest();
}

void enterWorkDir() {
    if (!state.insideWorkDir && changeDirectory(state.tournamentName.view())) state.insideWorkDir = 1;
}

void enterStartDir() {
    if (state.insideWorkDir && changeDirectory("..")) state.insideWorkDir = 0;
}

void deleteStagedRobot(int16_t slot) { deleteFile(fileNameOf(state.robotArgs[slot])); }

void deleteStagedTools() {
    deleteFile(inWorkDir("crobots.exe"));
    deleteFile(inWorkDir("ppc.exe"));
}

void cleanUpWorkDir() {
    enterWorkDir();
    if (state.insideWorkDir) {
        removeLanes();
        deleteFile("L");
        deleteFile(errorFileName);
        // The robot under test built for an interrupted run, and a command
        // that came too late, would otherwise keep the WorkDir alive.
        if (!state.testedSourceName.empty()) deleteStagedRobot(0);
        deleteFile("cmnd");
        if (!state.testedSourceName.empty()) state.robotArgs[0] = state.testedSourceName;
        for (int16_t slot = 0; slot < state.robotCount && slot < robotSlots; ++slot) deleteStagedRobot(slot);
        enterStartDir();
    }
    if (state.insideWorkDir) return;  // never delete from a directory we do not know
    deleteStagedTools();
    deleteFile(inWorkDir(workDirMark));
    removeDirectory(state.tournamentName.view());
    state.workDirCreated = 0;  // a later phase's set-up must not touch it
}

void abandonWorkDir() {
    if (!state.workDirCreated) return;
    enterStartDir();
    if (state.insideWorkDir) return;  // never delete from a directory we do not know
    removeDirectoryWhole(state.tournamentName.view());
    state.workDirCreated = 0;
}

namespace {
void closeLogAndCleanUp() {
    if (state.logMode != 0 && state.logStream != nullptr) {
        state.logStream->close();
        state.logStream.reset();
    }
    bool mine = state.workDirCreated;
    cleanUpWorkDir();
    // What a killed program left there (a half-written robot, say) goes too.
    if (mine && isDirectory(state.tournamentName.view()) && !state.insideWorkDir) removeDirectoryWhole(state.tournamentName.view());
}

void registerStopCleanUps() {
    setStopCleanUps({.whole = closeLogAndCleanUp, .workDir = cleanUpWorkDir, .stagedTools = deleteStagedTools,
                     .intoWorkDir = enterWorkDir});
}
}  // namespace
