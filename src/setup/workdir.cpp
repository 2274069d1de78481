// WorkDir creation, robot staging, clean-up and the stop operations. Every
// deletion of staged files happens inside the WorkDir, never in StartDir,
// where the user's own robots of the same names lie.
#include "setup/workdir.h"

#include <string>
#include <thread>

#include "persist/save_file.h"
#include "platform/async_runner.h"
#include "platform/clock_random.h"
#include "platform/command_runner.h"
#include "platform/console.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/program_end.h"
#include "platform/running_programs.h"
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

// The mark tells a second start and `tornix save DIR` that DIR holds a
// running tournament: its lock is held while the tournament runs, and the
// system lets go of it when the program ends, however it ends. Taken before
// the mark is written, so that no start takes the new WorkDir for a dead one.
void writeWorkDirMark() {
    const std::string path = inWorkDir(workDirMark);
    state.workDirLock.take(path, true);
    std::unique_ptr<File> mark = File::open(path, "wt");
    if (mark != nullptr) mark->print("%s\n", state.tournamentName.c_str());
}

// The mark's name once the clean-up has begun: no command goes there any
// more, and a start that finds it with nobody holding its lock knows that a
// tournament died in its clean-up.
constexpr const char* endingMark = "tornix.fine";

// The mark as it is made, before it has its name (see the file lock): a
// tournament killed just then leaves it alone in its WorkDir.
std::string makingMark() { return std::string(workDirMark) + ".nuovo"; }

// The groups of the runs' programs, for a start after this tournament was killed.
constexpr const char* programRecord = "tornix.gruppi";

// The mark is taken away for the senders, its lock (and its file) kept
// until the WorkDir has gone; its file is the last to go.
void takeMarkAway(const std::string& mark) {
    if (mark != inWorkDir(endingMark) && !renameFile(mark, inWorkDir(endingMark))) deleteFile(mark);
}

// The mark of a WorkDir whose tournament no longer runs, as it ran, as its
// clean-up renamed it, or as it was being made; "" when a tournament holds
// it or there is none.
std::string deadMark() {
    for (const std::string& name : {std::string(workDirMark), std::string(endingMark), makingMark()}) {
        const std::string mark = inWorkDir(name);
        const LockHolder holder = FileLock::test(mark);
        if (holder == LockHolder::nobody) return mark;
        if (holder == LockHolder::other) return "";
    }
    return "";
}

// Long enough for any sender caught between its two looks at the mark.
constexpr double removalPatience = 2.0;

// What would not go of a WorkDir, and why.
struct Leftover {
    std::string file;
    std::string reason;
};

// From StartDir: what is left in the WorkDir goes, its lanes with it, until
// the directory itself goes, since a command sent meanwhile (see the sender)
// or a killed game's last words may add a file between two looks. The
// taken-away mark goes last, once everything else has gone: a removal that
// cannot finish leaves a WorkDir that the next start still knows for a dead
// tournament's. `mark` is the lock on it, let go of once the directory has
// gone, or once its file, deleted, still has its name: where a file held
// open keeps its name until it is closed (Windows), it would keep the WorkDir.
bool removeWorkDirWhole(FileLock& mark, Leftover* left = nullptr) {
    const std::string_view name = state.tournamentName.view();
    const double giveUpAt = steadySeconds() + removalPatience;
    for (;;) {
        removeLaneDirectories(name);
        std::string stayed;
        if (removeDirectoryWhole(name, endingMark, &stayed) || !pathExists(name)) {
            mark.release();
            return true;
        }
        if (left != nullptr) *left = {stayed, lastFailureReason()};
        // Nothing but the mark stayed, or nothing at all (its file, deleted, keeps its name while held).
        if (stayed.empty() || stayed.ends_with(std::string("/") + endingMark)) mark.release();
        if (steadySeconds() > giveUpAt) return false;
        std::this_thread::yield();
    }
}

[[noreturn]] void refuseUnremovableWorkDir(const Leftover& left) {
    screenPrint("\nErrore: non riesco a rimuovere la directory %s di un torneo non piu' in corso\n",
                state.tournamentName.c_str());
    if (left.file.empty()) screenPrint("%s\n", left.reason.c_str());
    else screenPrint("File %s: %s\n", left.file.c_str(), left.reason.c_str());
    endProgram(255);
}

[[noreturn]] void refuseExistingWorkDir() {
    const char* name = state.tournamentName.c_str();
    screenPrint("E' in corso un'altro torneo nella directory %s !\n", name);
    screenPrint("\nSe la directory %s e' stata creata da una esecuzione non andata a buon fine,\n eliminarla prima di lanciare %s\n",
                name, state.programTitle.c_str());
    screenPrint("\n\nAltrimenti utilizzare -d=xxxx per cambiare directory di destinazione\n");
    endProgram(255);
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

bool removeDeadWorkDir() {
    const std::string mark = deadMark();
    if (mark.empty()) return false;
    // Held while it goes, so that a second start that finds it meanwhile
    // leaves it alone; its mark is taken away first, as at every clean-up.
    FileLock takenOver;
    if (!takenOver.take(mark, false)) return false;
    // What its runs left running would go on writing into it, or hang on.
    endRecordedPrograms(inWorkDir(programRecord), state.tournamentName.view());
    takeMarkAway(mark);
    Leftover left;
    if (!removeWorkDirWhole(takenOver, &left)) refuseUnremovableWorkDir(left);
    screenPrint("Avviso: rimossa la directory %s di un torneo non piu' in corso\n", state.tournamentName.c_str());
    return true;
}

void createWorkDir() {
    const std::string_view name = state.tournamentName.view();
    bool made = makeDirectory(name);
    bool existing = !made && lastFailureWasExisting();
    // One left by a tournament that has died since start-up looked goes too.
    if (existing && removeDeadWorkDir()) {
        made = makeDirectory(name);
        existing = !made && lastFailureWasExisting();
    }
    if (existing) refuseExistingWorkDir();
    // Nothing there: the directory cannot be made, and no tournament runs.
    if (!made) {
        const std::string reason = lastFailureReason();
        screenPrint("\nErrore: non riesco a creare la directory %s\n%s\n", state.tournamentName.c_str(), reason.c_str());
        endProgram(255);
    }
    state.workDirCreated = 1;
    state.insideWorkDir = 0;
    writeWorkDirMark();
    recordProgramsIn(inWorkDir(programRecord));
    keepSaveRoom(inWorkDir(saveRoomFile));
}

void refuseLiveWorkDir() {
    if (pathExists(state.tournamentName.view())) refuseExistingWorkDir();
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
    enterStartDir();
    if (state.insideWorkDir) return;  // never delete from a directory we do not know
    const std::string mark = inWorkDir(workDirMark);
    // Another tournament's, running: nothing of it is ours to delete.
    if (!state.workDirCreated && FileLock::test(mark) == LockHolder::other) return;
    // The mark goes first: a command sent from now on finds no tournament
    // and takes itself back, and one that came before is swept with the rest.
    if (state.workDirCreated) takeMarkAway(mark);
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
    // A WorkDir this run made goes whole, whatever the runs left in it.
    if (state.workDirCreated) {
        removeWorkDirWhole(state.workDirLock);
    } else {
        deleteFile(mark);
        removeDirectory(state.tournamentName.view());
    }
    state.workDirLock.release();
    state.workDirCreated = 0;  // a later phase's set-up must not touch it
}

void abandonWorkDir() {
    if (!state.workDirCreated) return;
    enterStartDir();
    if (state.insideWorkDir) return;  // never delete from a directory we do not know
    takeMarkAway(inWorkDir(workDirMark));
    removeWorkDirWhole(state.workDirLock);
    state.workDirLock.release();
    state.workDirCreated = 0;
}

namespace {
void closeLogAndCleanUp() {
    if (state.logMode != 0 && state.logStream != nullptr) {
        state.logStream->close();
        state.logStream.reset();
    }
    cleanUpWorkDir();
}

void registerStopCleanUps() {
    setStopCleanUps({.whole = closeLogAndCleanUp, .workDir = cleanUpWorkDir, .stagedTools = deleteStagedTools,
                     .intoWorkDir = enterWorkDir});
}
}  // namespace
