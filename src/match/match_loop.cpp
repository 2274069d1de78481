// The match loop. Each outside program runs to its end before the loop goes
// on; remote commands and keys are polled between runs, never waited for.
#include "match/match_loop.h"

#include <string>

#include "match/game_clock.h"
#include "match/match_list.h"
#include "match/result_reader.h"
#include "persist/entry_snapshot.h"
#include "persist/match_log.h"
#include "persist/save_file.h"
#include "platform/clock_random.h"
#include "platform/command_runner.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/program_end.h"
#include "setup/command_file.h"
#include "setup/error_file.h"
#include "setup/input_checks.h"
#include "setup/workdir.h"
#include "shell/usage.h"
#include "state/arith.h"
#include "state/tournament_state.h"
#include "tuning/draw_policy.h"
#include "tuning/report.h"
#include "tuning/value_pool.h"

namespace {

enum class StopRequest { none, quit, save };

struct Loop {
    int32_t entryCount = 0;
    StopRequest stopRequest = StopRequest::none;
    std::string crobotsLine;
    std::string ppcLine;
};

const char* const duringTournament = "\n\n\nDurante il torneo:\nS: salva la situazione\nQ: abbandona il torneo";

int32_t prepareNewTournament() {
    if (!state.quiet) {
        screenPrint("\nInizio un nuovo torneo\n\n");
        screenPrint("%s", duringTournament);
        screenPrint("\nAltro tasto: aggiorna la classifica\n");
    }
    requireRegularIfPresent(state.commandFileName.view());
    std::unique_ptr<File> commands = File::open(state.commandFileName.view(), "rb");
    if (commands == nullptr) showUsage();
    setUpTournament(*commands, fromCommandFile);
    commands.reset();
    int32_t entryCount = buildMatchList();
    if (state.reportPercent != 0) state.reportInterval = low16(mul32(entryCount, state.reportPercent) / 100);
    return entryCount;
}

int32_t prepareResumedTournament() {
    if (!state.quiet) {
        screenPrint("\nContinuo il torneo salvato in precedenza\n\n");
        screenPrint("%s", duringTournament);
        screenPrint("\nAltro tasto: aggiorna la classifica");
    }
    std::string name = std::string(state.tournamentName.view()) + ".dat";
    std::unique_ptr<File> save = File::open(name, "rt");
    if (save == nullptr) {
        screenPrint("\nErrore nel file .dat\n");
        endProgram(255);
    }
    setUpTournament(*save, fromSaveFile);
    return readSaveTail(*save);
}

// The game line's -m field has four digits in Face2Face and two in 4vs4.
// Checked before the log set-up, so that a refused start leaves an earlier
// log alone, on the count that the set-up's adjustment will leave.
void checkMatchDigits() {
    int limit = state.faceToFace ? 9999 : 99;
    int16_t matches = state.repeatsPerEntry == 0 ? 1 : state.matchesPerRun;
    if (matches <= limit) return;
    screenPrint("\nErrore: troppi incontri per partita: %d (max %d)\n", matches, limit);
    fatalStop();
}

void buildCommandHeads(Loop& loop) {
    char digits[8];
    std::snprintf(digits, sizeof digits, state.faceToFace ? "%04d" : "%02d", state.matchesPerRun);
    loop.crobotsLine = std::string("crobots<nul>L -l200000 -m") + digits + " " + std::string(state.crobotsExtraArgs.view());
    loop.ppcLine = "ppc <nul >nul " + std::string(state.testedSourceName.view()) + "-v=mem:";
}

void placeCursorForRun() { gotoXY(1, state.faceToFace ? 17 : 16); }

void showProgress(const Loop& loop) {
    if (!state.unpatchedCrobots) {
        placeCursorForRun();
        return;
    }
    gotoXY(1, 21);
    screenPrint("In corso: Match %ld su %ld", static_cast<long>(add32(add32(state.matchesBefore, state.matchIndex), 1)),
                static_cast<long>(add32(loop.entryCount, state.matchesBefore)));
    clearToEndOfLine();
    // Off a terminal the line has no place of its own: a batch log reads one a line.
    if (!screenIsTerminal()) screenPrint("\n");
}

// Ctrl-C also ends the outside program that runs: its failure is the
// interrupt's, not an error of its own.
void stopIfInterrupted() {
    if (int sig = pendingInterrupt()) interruptStop(sig);
}

// The loop whose entry is under way, and the value of the run under way
// ("" between runs), for the error stop's save and message.
const Loop* loopUnderWay = nullptr;
std::string runValue;

// An error stop in mid-entry: the value the robot was built with, then a
// save of the tournament as it stood when the entry began.
void saveBeforeErrorStop() {
    if (!runValue.empty()) screenPrint("Valore del robot in prova: %s\n", runValue.c_str());
    if (loopUnderWay == nullptr || !writeSnapshotSave(loopUnderWay->entryCount)) return;
    screenPrint("\nTorneo salvato: rimossa la causa dell'errore, riprenderlo con tornix %s\n", state.tournamentName.c_str());
}

void rebuildRobotUnderTest(const Loop& loop) {
    runValue = drawRunValue(state.valueTallies);
    int result = runCommand(loop.ppcLine + runValue, RunOptions{std::string(errorFileName), {}});
    stopIfInterrupted();
    if (result != 0) {
        clearScreen();
        screenPrint("Errore nell'uso del preprocessore\n");
        showErrorTail();
        fatalStop();
    }
}

void runGame(const Loop& loop) {
    std::string line = loop.crobotsLine;
    for (int seat = 0; seat < seatsPerEntry(state.faceToFace); ++seat) line += state.robotArgs[seatOf(state.matchIndex, seat)].view();
    showProgress(loop);
    int result = runCommand(line, gameRunOptions(std::string(errorFileName)));
    stopIfInterrupted();
    if (result == 0) return;
    clearScreen();
    if (line.size() > maxCommandLine)
        screenPrint("\nErrore DOS: riga di comando troppo lunga: %d caratteri\nRidurre la lunghezza dei path dei robot (max CMDLINE = 123 caratteri)\n",
                    static_cast<int>(line.size()));
    else
        screenPrint("\nErrore DOS nell'esecuzione di crobots.exe\nProgramma interrotto\n");
    showErrorTail();
    fatalStop();
}

// The first word of a command file, or "" for an empty one.
std::string readCommandWord(File& file) {
    std::string word;
    file.readWord(word);
    state.scratchPath.set(word);
    return std::string(state.scratchPath.view());
}

// A "cmnd" file in the WorkDir (deleted once read), else the shared one in
// StartDir (left for every tournament to see). Gives whether one was read.
bool lookForCommandFile(Loop& loop, std::string& word) {
    std::unique_ptr<File> file = File::open("cmnd", "rt");
    bool own = file != nullptr;
    if (!own) file = File::open("..\\cmnd", "rt");
    if (file == nullptr) return false;
    refreshReport(loop.entryCount);
    word = readCommandWord(*file);
    file.reset();
    if (own) deleteFile("cmnd");
    return true;
}

// Gives true when the entry's runs must end at once (a quit).
bool controlLook(Loop& loop) {
    stopIfInterrupted();
    std::string word;
    if (lookForCommandFile(loop, word)) {
        if (word == "save") loop.stopRequest = StopRequest::save;
        if (word == "quit" && loop.stopRequest == StopRequest::none) {
            loop.stopRequest = StopRequest::quit;
            return true;
        }
    }
    if (!keyPending()) return false;
    refreshReport(loop.entryCount);
    int key = readKey();
    if (key == 'S' || key == 's') loop.stopRequest = StopRequest::save;
    if ((key == 'Q' || key == 'q') && loop.stopRequest == StopRequest::none) {
        loop.stopRequest = StopRequest::quit;
        return true;
    }
    return false;
}

void playEntry(Loop& loop) {
    for (int16_t run = 0; run < state.repeatsPerEntry; ++run) {
        rebuildRobotUnderTest(loop);
        shuffleSeats(state.matchIndex);
        runGame(loop);
        readMatchResult();
        runValue.clear();
        deleteStagedRobot(0);
        bool lastRun = run == state.repeatsPerEntry - 1;
        if (state.quiet && !lastRun) continue;
        if (controlLook(loop)) break;
    }
}

void playSchedule(Loop& loop) {
    loopUnderWay = &loop;
    setErrorStopAction(saveBeforeErrorStop);
    for (state.matchIndex = 0; state.matchIndex < loop.entryCount; ++state.matchIndex) {
        takeEntrySnapshot(state.matchIndex);
        playEntry(loop);
        if (loop.stopRequest == StopRequest::save) {
            // The save asked for is the one: a failure to write it is reported as such.
            setErrorStopAction(nullptr);
            writeSaveFile(loop.entryCount);
        }
        if (loop.stopRequest != StopRequest::none) return;
        if (add32(state.matchIndex, 1) % state.reportInterval == 0) refreshReport(loop.entryCount);
    }
}

bool endTournament(Loop& loop) {
    setErrorStopAction(nullptr);
    dropEntrySnapshot();
    loopUnderWay = nullptr;
    if (state.matchIndex == loop.entryCount) state.matchIndex = sub32(loop.entryCount, 1);
    if (state.logMode != 0 && state.logStream != nullptr) {
        state.logStream->close();
        state.logStream.reset();
    }
    finalReport(loop.entryCount);
    cleanUpWorkDir();
    deferInterrupts(false);
    if (int sig = pendingInterrupt()) endProgramBySignal(sig);
    return loop.stopRequest == StopRequest::none;
}

// Every stop of the set-up after the WorkDir was made takes away what this
// run created, so the next start does not find a tournament "in progress".
void setUpOrAbandon(Loop& loop, bool fresh) {
    try {
        loop.entryCount = fresh ? prepareNewTournament() : prepareResumedTournament();
        checkMatchDigits();
        openMatchLog(loop.entryCount);
    } catch (const ProgramExit& stop) {
        abandonWorkDir();
        if (int sig = pendingInterrupt(); sig != 0 && stop.signal == 0) endProgramBySignal(sig);
        throw;
    }
}

}  // namespace

bool runTournament(bool fresh) {
    seedRandom(static_cast<uint16_t>(calendarSeconds()));
    seedRunDraw();
    // From before the WorkDir is made: an interrupt during the set-up is
    // noted too, and acted on once the set-up has stopped or finished.
    deferInterrupts(true);
    Loop loop;
    setUpOrAbandon(loop, fresh);
    stopIfInterrupted();
    // Only now can nothing stop the resume; until here a failure keeps the save.
    if (!fresh) deleteSaveFiles();
    prepareGameClock();
    buildCommandHeads(loop);
    placeCursorForRun();
    enterWorkDir();
    playSchedule(loop);
    return endTournament(loop);
}
