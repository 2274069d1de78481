// The match loop. Each outside program runs to its end before the loop goes
// on; remote commands and keys are polled between runs, never waited for.
#include "match/match_loop.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "match/clock_mark.h"
#include "match/game_clock.h"
#include "match/match_list.h"
#include "match/progress_line.h"
#include "match/report_refresh.h"
#include "match/result_reader.h"
#include "match/run_order.h"
#include "match/run_stop.h"
#include "persist/entry_snapshot.h"
#include "persist/match_log.h"
#include "persist/run_table.h"
#include "persist/save_file.h"
#include "platform/async_runner.h"
#include "platform/clock_random.h"
#include "platform/command_runner.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/program_end.h"
#include "setup/command_file.h"
#include "setup/error_file.h"
#include "setup/input_checks.h"
#include "setup/lanes.h"
#include "setup/workdir.h"
#include "state/arith.h"
#include "state/program_stop.h"
#include "state/robot_names.h"
#include "state/refusals.h"
#include "state/tournament_state.h"
#include "tuning/draw_policy.h"
#include "tuning/value_pool.h"
#include "tuning/value_results.h"

namespace {

enum class StopRequest { none, quit, save };

// One game run from its launch until its result is applied.
struct GameRun {
    int lane = 0;                   // the lane it plays in
    int command = 0;                // its preprocessor or game while one runs, else 0
    bool playing = false;           // the game runs (else the preprocessor)
    int32_t entry = 0;              // the MatchList entry it plays
    uint8_t seats[4] = {};          // the entry's robots in the seat order drawn for it
    char value[poolSlotChars] = {};  // the value the robot under test was built with
    int32_t pickIndex = 0;          // the slot that value was drawn from
    int64_t clockSecond = 0;        // the clock second its game saw when it started
};

struct Loop {
    int32_t entryCount = 0;
    StopRequest stopRequest = StopRequest::none;
    std::string crobotsLine;
    std::string ppcLine;
    std::vector<GameRun> runs;       // one per lane
    std::vector<int16_t> runsLeft;   // per entry, the runs whose result is still to come
    int32_t nextEntry = 0;           // the next run to launch: its entry
    int16_t nextRun = 0;             // and its number within the entry
    int32_t entriesDone = 0;         // entries whose every result is applied
    int32_t firstOpen = 0;           // the earliest entry with results still to come
    int64_t runsApplied = 0;         // results applied in this call
    double startedAt = 0;            // when the first run was launched
    double shownAt = 0;              // when the run rate was last shown
    bool interleaved = false;        // the runs follow `plan` instead of the entries one by one
    RunPlan plan;                    // the entry of every run when interleaved
    bool bestKnown = false;          // -x named the best value: nothing new starts
    std::string bestValue;           // the value it named
    int64_t appliedLogEnd = 0;       // where the log's last applied report ends
};

void (*usageScreens)() = nullptr;  // the shell's, shown for a command file that cannot be opened

const char* const duringTournament = "\n\n\nDurante il torneo:\nS: salva la situazione\nQ: abbandona il torneo";

int32_t prepareNewTournament() {
    if (!state.quiet) {
        screenPrint("\nInizio un nuovo torneo\n\n");
        screenPrint("%s", duringTournament);
        screenPrint("\nAltro tasto: aggiorna la classifica\n");
    }
    requireRegularIfPresent(state.commandFileName.view());
    std::unique_ptr<File> commands = File::open(state.commandFileName.view(), "rb");
    if (commands == nullptr) {
        if (usageScreens != nullptr) usageScreens();
        endProgram(255);
    }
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

// True when `done` of `budget` runs has reached a hundredth the last call had not.
bool newHundredth(int64_t done, int64_t budget) {
    static int64_t lastShown = -1;
    const int64_t hundredth = budget > 0 ? done * 100 / budget : 0;
    if (done <= 1) lastShown = -1;
    if (hundredth == lastShown) return false;
    lastShown = hundredth;
    return true;
}

void showProgress(const Loop& loop, int32_t entry) {
    if (!state.unpatchedCrobots) {
        placeCursorForRun();
        return;
    }
    char text[64];
    if (loop.interleaved) {
        // Off a terminal a line that changes at every run would bury a batch
        // log: there the runs are told in steps of a hundredth of the budget.
        if (!screenIsTerminal() && !newHundredth(loop.plan.launchedTotal, loop.plan.budget)) return;
        std::snprintf(text, sizeof text, "In corso: Partita %lld su %lld", static_cast<long long>(loop.plan.launchedTotal),
                      static_cast<long long>(loop.plan.budget));
    } else {
        std::snprintf(text, sizeof text, "In corso: Match %ld su %ld", static_cast<long>(add32(add32(state.matchesBefore, entry), 1)),
                      static_cast<long>(add32(loop.entryCount, state.matchesBefore)));
    }
    showProgressLine(text, 21);
}

// Ctrl-C also ends the outside programs that run: their failure is the
// interrupt's, not an error of their own.
void stopIfInterrupted() {
    if (int sig = pendingInterrupt()) interruptStop(sig);
}

// The loop whose entries are under way, and the value of the run whose
// failure stops the tournament ("" otherwise), for the error stop's save
// and message.
const Loop* loopUnderWay = nullptr;
std::string runValue;

// Interleaved, the results applied are the ones the save keeps: the runs
// under way and the failing one are owed to the resume. The failing run's
// report may already stand in the log, so the log is kept only up to the
// last report applied, as the per-run table is.
bool writeInterleavedErrorSave(const Loop& loop) {
    if (interleavedRunsDone() == 0) return false;
    state.matchIndex = -1;
    SaveRollback applied;
    applied.logStart = loop.appliedLogEnd;
    applied.tableStart = runTableLength();
    applied.rowsStart = state.runsInTable;
    writeSaveFile(loop.entryCount, &applied);
    return true;
}

// An error stop in mid-tournament: the value the robot was built with, then
// a save of the tournament as it stood when the earliest unfinished entry
// began (interleaved: with the results applied so far).
void saveBeforeErrorStop() {
    if (!runValue.empty()) screenPrint("Valore del robot in prova: %s\n", runValue.c_str());
    if (loopUnderWay == nullptr) return;
    bool saved = loopUnderWay->interleaved ? writeInterleavedErrorSave(*loopUnderWay)
                                           : writeSnapshotSave(loopUnderWay->entryCount);
    if (!saved) return;
    screenPrint("\nTorneo salvato: rimossa la causa dell'errore, riprenderlo con tornix %s\n", state.tournamentName.c_str());
}

// A failed run stops the tournament once the runs still under way have ended.
void letOtherRunsEnd() {
    waitForAllCommands();
    stopIfInterrupted();
    clearScreen();
}

[[noreturn]] void preprocessorFailed(const GameRun& run) {
    runValue = run.value;
    letOtherRunsEnd();
    screenPrint("Errore nell'uso del preprocessore\n");
    showErrorTail(laneFile(run.lane, errorFileName));
    fatalStop();
}

std::string gameLine(const Loop& loop, const GameRun& run) {
    std::string line = loop.crobotsLine;
    for (int seat = 0; seat < seatsPerEntry(state.faceToFace); ++seat) line += state.robotArgs[run.seats[seat]].view();
    return line;
}

[[noreturn]] void gameFailed(const Loop& loop, const GameRun& run) {
    runValue = run.value;
    letOtherRunsEnd();
    const std::string line = gameLine(loop, run);
    if (line.size() > maxCommandLine)
        screenPrint("\nErrore DOS: riga di comando troppo lunga: %d caratteri\nRidurre la lunghezza dei path dei robot (max CMDLINE = 123 caratteri)\n",
                    static_cast<int>(line.size()));
    else
        screenPrint("\nErrore DOS nell'esecuzione di crobots.exe\nProgramma interrotto\n");
    showErrorTail(laneFile(run.lane, errorFileName));
    fatalStop();
}

// A run's program in its lane, standard error to the lane's error file.
RunOptions inLane(RunOptions options, int lane) {
    options.errorFile = laneFile(lane, errorFileName);
    options.directory = laneDirectory(lane);
    // With one lane nothing runs meanwhile, and waiting for the program to be
    // loaded costs less than handing it to a starter thread.
    options.overlapping = laneTotal() > 1;
    // Whatever the game or preprocessor starts ends with it at every stop.
    options.ownGroup = true;
    return options;
}

// Interleaved, the entry of the next run: the round's next one, or under -x
// the one the evidence asks for.
int32_t nextPlannedEntry(Loop& loop) {
    int32_t entry = loop.plan.order == RunOrder::byEvidence ? nextEvidenceEntry(loop.plan, runSharesNow(), runDrawRandom())
                                                            : nextRoundEntry(loop.plan, runDrawRandom());
    noteLaunched(loop.plan, entry);
    return entry;
}

// The run's robot under test is built in its lane with the value drawn for
// it; its seat order is drawn right after, as one run after another draws them.
void launchRun(Loop& loop, GameRun& run) {
    run.entry = loop.interleaved ? nextPlannedEntry(loop) : loop.nextEntry;
    // An entry begun after every earlier one has ended is the earliest unfinished one.
    if (!loop.interleaved && loop.nextRun == 0 && run.entry == loop.firstOpen) settleEntriesBefore(run.entry);
    // Drawn from the results of the runs ended so far.
    const char* value = drawRunValue(state.valueTallies, run.entry);
    std::memcpy(run.value, value, sizeof run.value);
    run.pickIndex = state.pickIndex;
    shuffleSeats(run.entry);
    for (int seat = 0; seat < seatsPerEntry(state.faceToFace); ++seat) run.seats[seat] = seatOf(run.entry, seat);
    state.matchIndex = run.entry;
    if (!loop.interleaved && ++loop.nextRun == state.repeatsPerEntry) {
        loop.nextRun = 0;
        ++loop.nextEntry;
    }
    int failure = 0;
    run.playing = false;
    run.command = startCommand(loop.ppcLine + run.value, inLane(RunOptions{}, run.lane), failure);
    if (run.command == 0) preprocessorFailed(run);
}

void startGame(const Loop& loop, GameRun& run) {
    std::string line = gameLine(loop, run);
    showProgress(loop, run.entry);
    int failure = 0;
    run.playing = true;
    // Every game run takes a clock second of its own, in launch order.
    run.command = startCommand(line, inLane(withClockMark(gameRunOptions("", run.clockSecond), run.lane), run.lane), failure);
    if (run.command == 0) gameFailed(loop, run);
}

// After a save request only the entries already begun go on; after a quit nothing.
bool mayLaunch(const Loop& loop) {
    // Interleaved, a save comes at once after the runs under way: every entry is part played anyway.
    if (loop.interleaved) return planHasRuns(loop.plan) && loop.stopRequest == StopRequest::none && !loop.bestKnown;
    if (loop.nextEntry >= loop.entryCount) return false;
    if (loop.stopRequest == StopRequest::quit) return false;
    return loop.stopRequest == StopRequest::none || loop.nextRun != 0;
}

void fillLanes(Loop& loop) {
    for (GameRun& run : loop.runs)
        if (run.command == 0 && mayLaunch(loop)) launchRun(loop, run);
}

GameRun* runOf(Loop& loop, int command) {
    for (GameRun& run : loop.runs)
        if (run.command == command) return &run;
    return nullptr;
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

void controlLook(Loop& loop) {
    stopIfInterrupted();
    std::string word;
    if (lookForCommandFile(loop, word)) {
        if (word == "save") loop.stopRequest = StopRequest::save;
        if (word == "quit" && loop.stopRequest == StopRequest::none) {
            loop.stopRequest = StopRequest::quit;
            return;
        }
    }
    if (!keyPending()) return;
    refreshReport(loop.entryCount);
    int key = readKey();
    if (key == 'S' || key == 's') loop.stopRequest = StopRequest::save;
    if ((key == 'Q' || key == 'q') && loop.stopRequest == StopRequest::none) loop.stopRequest = StopRequest::quit;
}

std::string clockText(double seconds) {
    long s = seconds > 0 && seconds < 3.6e8 ? static_cast<long>(seconds + 0.5) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    return text;
}

// Below the standings and the "In corso" line, at most four times a second.
void showRunRate(Loop& loop) {
    if (state.quiet || !screenIsTerminal()) return;
    double now = steadySeconds();
    if (now - loop.shownAt < 0.25) return;
    loop.shownAt = now;
    int64_t repeats = state.repeatsPerEntry;
    int64_t planned = (static_cast<int64_t>(state.matchesBefore) + loop.entryCount) * repeats;
    int64_t done = static_cast<int64_t>(state.matchesBefore) * repeats + loop.runsApplied;
    if (loop.interleaved) {
        planned = loop.plan.budget;
        done = interleavedRunsDone();
    }
    double rate = loop.runsApplied / (now - loop.startedAt);
    char text[160];
    std::snprintf(text, sizeof text, "Partite %lld su %lld (%lld %%), %.*f al secondo, fine tra %s", static_cast<long long>(done),
                  static_cast<long long>(planned), static_cast<long long>(planned > 0 ? done * 100 / planned : 100),
                  rate < 10 ? 1 : 0, rate, clockText((planned - done) / rate).c_str());
    gotoXY(1, 22);
    screenPrint("%s", text);
    clearToEndOfLine();
    placeCursorForRun();
}

// The earliest unfinished entry moves on past the entries whose every result
// is in; when it has begun already, the snapshot moves on to it now, with the
// results of every entry before it.
void passFinishedEntries(Loop& loop) {
    const int32_t before = loop.firstOpen;
    while (loop.firstOpen < loop.entryCount && loop.runsLeft[static_cast<std::size_t>(loop.firstOpen)] == 0) ++loop.firstOpen;
    bool begun = loop.firstOpen < loop.nextEntry || (loop.firstOpen == loop.nextEntry && loop.nextRun > 0);
    if (loop.firstOpen != before && loop.firstOpen < loop.entryCount && begun) settleEntriesBefore(loop.firstOpen);
}

// An interleaved run's result: the stop's check after every one, the
// control look (under -q once every runs-per-entry results), the standings
// after every reportInterval rounds' worth of runs.
void afterPlannedResult(Loop& loop, const GameRun& run) {
    ++state.entryRunsDone[static_cast<std::size_t>(run.entry)];
    if (state.stopTenths > 0 && !loop.bestKnown) loop.bestKnown = bestValueIsKnown(loop.bestValue);
    bool lookNow = !state.quiet || loop.runsApplied % state.repeatsPerEntry == 0;
    if (loop.stopRequest != StopRequest::quit && lookNow) controlLook(loop);
    showRunRate(loop);
    int64_t every = static_cast<int64_t>(state.reportInterval) * state.repeatsPerEntry;
    if (loop.stopRequest == StopRequest::none && !loop.bestKnown && loop.runsApplied % every == 0) refreshReport(loop.entryCount);
}

// One result at a time, in the order the runs end; the control look and the
// standings come between two results as they came between two runs.
void applyResult(Loop& loop, GameRun& run) {
    pickValue(run.value, run.pickIndex);
    PlayedRun played;
    played.reportFile = laneFile(run.lane, "L");
    played.entry = run.entry;
    played.seats = run.seats;
    played.errorFile = laneFile(run.lane, errorFileName);
    runValue = run.value;
    RunSpans spans;
    spans.log.begin = matchLogLength();
    const RunOutcomes outcomes = readRunResult(played);
    spans.log.end = matchLogLength();
    loop.appliedLogEnd = spans.log.end;
    runValue.clear();
    spans.table = addRunRow({run.entry, run.seats, run.value, outcomes, run.clockSecond});
    noteRunOutcomes(run.entry, run.value, outcomes, spans);
    deleteFile(laneFile(run.lane, robotFileName(0)));
    ++loop.runsApplied;
    if (loop.interleaved) {
        afterPlannedResult(loop, run);
        return;
    }
    bool entryDone = --loop.runsLeft[static_cast<std::size_t>(run.entry)] == 0;
    if (loop.stopRequest != StopRequest::quit && (!state.quiet || entryDone)) controlLook(loop);
    showRunRate(loop);
    if (!entryDone) return;
    ++loop.entriesDone;
    passFinishedEntries(loop);
    if (loop.stopRequest == StopRequest::none && loop.entriesDone % state.reportInterval == 0) refreshReport(loop.entryCount);
}

// A screen that can no longer be written (a closed pipe) stops the
// tournament as a log that can no longer be written does.
void stopIfScreenLost() {
    if (!screenLost()) return;
    errorPrint("Errore nella scrittura dello schermo\n");
    fatalStop();
}

void handleEnd(Loop& loop, const CommandEnd& end) {
    stopIfInterrupted();
    stopIfScreenLost();
    GameRun* run = end.command == 0 ? nullptr : runOf(loop, end.command);
    if (run == nullptr) return;
    run->command = 0;
    if (!run->playing) {
        if (end.result != 0) preprocessorFailed(*run);
        startGame(loop, *run);
        return;
    }
    if (end.result != 0) gameFailed(loop, *run);
    noteClockMark(run->lane);
    applyResult(loop, *run);
}

// The runs of the whole schedule, earlier saves' included.
int64_t scheduleBudget(const Loop& loop, RunOrder order) {
    int64_t entries = std::max<int32_t>(loop.entryCount, 0);
    if (order == RunOrder::byEntry) entries += std::max<int32_t>(state.matchesBefore, 0);
    return entries * state.repeatsPerEntry;
}

// The order of this call's runs, from the runs a save says were played.
void planRuns(Loop& loop) {
    RunOrder order = runOrderInForce(state.entryRunsDone);
    loop.interleaved = order != RunOrder::byEntry;
    // The rule's mixture is chosen once per program run, before any result of it.
    if (state.ruleBudget == 0) state.ruleBudget = scheduleBudget(loop, order);
    if (!loop.interleaved) return;
    state.entryRunsDone.resize(static_cast<std::size_t>(loop.entryCount > 0 ? loop.entryCount : 0), 0);
    startRunPlan(loop.plan, order, loop.entryCount, state.repeatsPerEntry, state.entryRunsDone);
}

void playSchedule(Loop& loop) {
    planRuns(loop);
    loopUnderWay = &loop;
    setErrorStopAction(saveBeforeErrorStop);
    loop.runs.assign(static_cast<std::size_t>(laneTotal()), GameRun{});
    for (int lane = 0; lane < laneTotal(); ++lane) loop.runs[static_cast<std::size_t>(lane)].lane = lane;
    loop.runsLeft.assign(static_cast<std::size_t>(loop.entryCount > 0 ? loop.entryCount : 0), state.repeatsPerEntry);
    loop.startedAt = loop.shownAt = steadySeconds();
    loop.appliedLogEnd = matchLogLength();
    forgetProgressLine();
    state.matchIndex = 0;
    takeEntrySnapshot(0);
    for (;;) {
        fillLanes(loop);
        if (commandsRunning() == 0) break;
        handleEnd(loop, waitForFirstEnd());
    }
    stopIfInterrupted();
    if (loop.stopRequest != StopRequest::save) return;
    // The save asked for is the one: a failure to write it is reported as such.
    setErrorStopAction(nullptr);
    // Interleaved, every entry is listed as still to play, with its runs done beside the tallies.
    if (loop.interleaved) state.matchIndex = -1;
    writeSaveFile(loop.entryCount);
}

bool endTournament(Loop& loop, bool fresh) {
    setErrorStopAction(nullptr);
    dropEntrySnapshot();
    loopUnderWay = nullptr;
    if (state.matchIndex == loop.entryCount) state.matchIndex = sub32(loop.entryCount, 1);
    // Interleaved, the entries were played part by part: the header counts runs instead.
    if (loop.interleaved) state.matchIndex = sub32(loop.entryCount, 1);
    if (loop.bestKnown) announceStop(stopLineText(interleavedRunsDone(), loop.plan.budget, loop.bestValue));
    if (state.logMode != 0 && state.logStream != nullptr) {
        state.logStream->close();
        state.logStream.reset();
    }
    closeRunTable();
    finalReport(loop.entryCount);
    repeatClockNotice();
    // The save resumed is spent once the tournament has ended or saved anew.
    if (!fresh && loop.stopRequest != StopRequest::save) {
        enterStartDir();
        deleteSaveFiles();
        enterWorkDir();
    }
    cleanUpWorkDir();
    deferInterrupts(false);
    if (int sig = pendingInterrupt()) endProgramBySignal(sig);
    // A stop of -x ends the tournament: no second phase follows it.
    return loop.stopRequest == StopRequest::none && !loop.bestKnown;
}

// Every stop of the set-up after the WorkDir was made takes away what this
// run created, so the next start does not find a tournament "in progress".
void setUpOrAbandon(Loop& loop, bool fresh) {
    // The second phase of -a goes on with the first phase's table.
    const bool newTable = fresh && !(state.twoPhase && !state.faceToFace);
    try {
        loop.entryCount = fresh ? prepareNewTournament() : prepareResumedTournament();
        checkMatchDigits();
        openMatchLog(loop.entryCount);
        openRunTable(newTable);
    } catch (const ProgramExit& stop) {
        abandonWorkDir();
        if (int sig = pendingInterrupt(); sig != 0 && stop.signal == 0) endProgramBySignal(sig);
        throw;
    }
}

}  // namespace

void setUsageScreens(void (*show)()) { usageScreens = show; }

bool runTournament(bool fresh) {
    // A new schedule has played nothing; a resume reads its runs with the tallies.
    state.entryRunsDone.clear();
    seedRandom(static_cast<uint16_t>(calendarSeconds()));
    seedRunDraw();
    // From before the WorkDir is made: an interrupt during the set-up is
    // noted too, and acted on once the set-up has stopped or finished.
    deferInterrupts(true);
    Loop loop;
    setUpOrAbandon(loop, fresh);
    stopIfInterrupted();
    prepareGameClock();
    buildCommandHeads(loop);
    placeCursorForRun();
    enterWorkDir();
    makeLanes(state.laneCount);
    playSchedule(loop);
    return endTournament(loop, fresh);
}
