// The match loop. Every lane runs one game run at a time, the preprocessor
// that builds the robot under test and then the game; the loop waits for the
// first program of any lane to end and applies the results one at a time, in
// the order the runs end. Remote commands and keys are polled between two
// results, never waited for.
#include "match/match_loop.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "match/clock_mark.h"
#include "match/control_look.h"
#include "match/error_save.h"
#include "match/game_clock.h"
#include "match/game_lines.h"
#include "match/loop_record.h"
#include "match/match_list.h"
#include "match/progress_line.h"
#include "match/report_refresh.h"
#include "match/result_reader.h"
#include "match/run_display.h"
#include "match/run_failures.h"
#include "match/run_order.h"
#include "match/run_stop.h"
#include "match/tournament_end.h"
#include "match/tournament_start.h"
#include "persist/entry_snapshot.h"
#include "persist/match_log.h"
#include "persist/run_table.h"
#include "persist/save_file.h"
#include "platform/async_runner.h"
#include "platform/clock_random.h"
#include "platform/command_runner.h"
#include "platform/console.h"
#include "platform/interrupts.h"
#include "platform/files.h"
#include "setup/error_file.h"
#include "setup/lanes.h"
#include "setup/workdir.h"
#include "state/robot_names.h"
#include "state/tournament_state.h"
#include "tuning/draw_policy.h"
#include "tuning/value_pool.h"

namespace {

// A run's program in its lane, standard error to the lane's error file.
RunOptions inLane(RunOptions options, int lane) {
    options.errorFile = laneFile(lane, errorFileName);
    options.directory = laneDirectory(lane);
    // With one lane nothing runs meanwhile, and waiting for the program to be
    // loaded costs less than handing it to a starter thread.
    options.overlapping = laneTotal() > 1;
    // Whatever the game or preprocessor starts ends with it at every stop.
    options.wholeRun = true;
    return options;
}

// Interleaved, the entry of the next run: the one the evidence asks for
// (-s=bayes, -x), or the round's next one (-s=pool resuming such a save).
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
    if (!loop.interleaved && loop.nextRun == 0 && run.entry == loop.firstOpen) settleEntriesBefore(loop.snapshot, run.entry);
    // Drawn from the results of the runs ended so far.
    const char* value = drawRunValue(state.valueTallies, run.entry, run.slot);
    std::memcpy(run.value, value, sizeof run.value);
    shuffleSeats(run.entry);
    for (int seat = 0; seat < seatsPerEntry(state.faceToFace); ++seat) run.seats[seat] = seatOf(run.entry, seat);
    state.matchIndex = run.entry;
    if (!loop.interleaved && ++loop.nextRun == state.repeatsPerEntry) {
        loop.nextRun = 0;
        ++loop.nextEntry;
    }
    int failure = 0;
    run.playing = false;
    run.command = startCommand(preprocessorLine(loop, run.value), inLane(RunOptions{}, run.lane), failure);
    if (run.command == 0) preprocessorFailed(loop, run);
}

void startGame(Loop& loop, GameRun& run) {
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

// The earliest unfinished entry moves on past the entries whose every result
// is in; when it has begun already, the snapshot moves on to it now, with the
// results of every entry before it.
void passFinishedEntries(Loop& loop) {
    const int32_t before = loop.firstOpen;
    while (loop.firstOpen < loop.entryCount && loop.runsLeft[static_cast<std::size_t>(loop.firstOpen)] == 0) ++loop.firstOpen;
    bool begun = loop.firstOpen < loop.nextEntry || (loop.firstOpen == loop.nextEntry && loop.nextRun > 0);
    if (loop.firstOpen != before && loop.firstOpen < loop.entryCount && begun) settleEntriesBefore(loop.snapshot, loop.firstOpen);
}

// The stop of -x ends the runs still under way, uncounted: the stop line,
// the verdict and every file then tell of the runs the rule was met on, and
// no key or command read after it can undo it or save what it concluded.
void endRunsUnderWay(Loop& loop) {
    endAllCommands();
    for (GameRun& run : loop.runs) run.command = 0;
}

// The rule after every result: under -x its first "migliore" stops the
// tournament, unless a save or quit took hold first (which then ends it as
// asked, with no stop line); without, the verdict keeps it for the rest of
// the budget.
void noteBestValue(Loop& loop) {
    if (loop.bestKnown || (state.stopTenths == 0 && !state.bestNamed.empty())) return;
    std::string best;
    if (!bestValueIsKnown(best)) return;
    state.bestNamed.set(best);
    loop.bestKnown = state.stopTenths > 0 && loop.stopRequest == StopRequest::none;
}

// An interleaved run's result: the rule's check after every one, the
// control look (under -q once every runs-per-entry results), the standings
// after every reportInterval rounds' worth of runs.
void afterPlannedResult(Loop& loop, const GameRun& run) {
    ++state.entryRunsDone[static_cast<std::size_t>(run.entry)];
    noteBestValue(loop);
    if (loop.bestKnown) {
        endRunsUnderWay(loop);
        return;
    }
    bool lookNow = !state.quiet || loop.runsApplied % state.repeatsPerEntry == 0;
    if (loop.stopRequest != StopRequest::quit && lookNow) controlLook(loop);
    showRunRate(loop);
    int64_t every = static_cast<int64_t>(state.reportInterval) * state.repeatsPerEntry;
    if (loop.stopRequest == StopRequest::none && loop.runsApplied % every == 0) refreshReport(loop.entryCount);
}

// One result at a time, in the order the runs end; the control look and the
// standings come between two results as they came between two runs.
void applyResult(Loop& loop, GameRun& run) {
    run.slot = slotHolding(run.value, run.slot);
    PlayedRun played;
    played.reportFile = laneFile(run.lane, "L");
    played.entry = run.entry;
    played.seats = run.seats;
    played.errorFile = laneFile(run.lane, errorFileName);
    loop.failingValue = run.value;
    RunSpans spans;
    spans.log.begin = matchLogLength();
    const RunOutcomes outcomes = applyRunResult(played, run.slot);
    spans.log.end = matchLogLength();
    loop.appliedLogEnd = spans.log.end;
    loop.failingValue.clear();
    spans.table = addRunRow({run.entry, run.seats, run.value, outcomes, run.clockSecond});
    noteRunOutcomes(loop.snapshot, run.entry, run.value, run.slot, outcomes, spans);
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

void handleEnd(Loop& loop, const CommandEnd& end) {
    stopIfInterrupted();
    stopIfScreenLost();
    GameRun* run = end.command == 0 ? nullptr : runOf(loop, end.command);
    if (run == nullptr) return;
    run->command = 0;
    if (!run->playing) {
        if (end.result != 0) preprocessorFailed(loop, *run);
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
    armErrorSave(loop);
    loop.runs.assign(static_cast<std::size_t>(laneTotal()), GameRun{});
    for (int lane = 0; lane < laneTotal(); ++lane) loop.runs[static_cast<std::size_t>(lane)].lane = lane;
    loop.runsLeft.assign(static_cast<std::size_t>(loop.entryCount > 0 ? loop.entryCount : 0), state.repeatsPerEntry);
    loop.startedAt = loop.shownAt = steadySeconds();
    loop.appliedLogEnd = matchLogLength();
    forgetProgressLine();
    state.matchIndex = 0;
    takeEntrySnapshot(loop.snapshot, 0);
    for (;;) {
        fillLanes(loop);
        if (commandsRunning() == 0) break;
        handleEnd(loop, waitForFirstEnd());
    }
    stopIfInterrupted();
    if (loop.stopRequest != StopRequest::save) return;
    // The save asked for is the one: a failure to write it is reported as such.
    disarmErrorSave();
    // Interleaved, every entry is listed as still to play, with its runs done beside the tallies.
    if (loop.interleaved) state.matchIndex = -1;
    writeSaveFile(loop.entryCount);
}

}  // namespace

bool runTournament(bool fresh, void (*usageScreens)()) {
    // A new schedule has played nothing; a resume reads its runs with the tallies.
    state.entryRunsDone.clear();
    seedRandom(static_cast<uint16_t>(calendarSeconds()));
    seedRunDraw();
    // From before the WorkDir is made: an interrupt during the set-up is
    // noted too, and acted on once the set-up has stopped or finished.
    deferInterrupts(true);
    Loop loop;
    setUpOrAbandon(loop, fresh, usageScreens);
    stopIfInterrupted();
    prepareGameClock();
    buildCommandHeads(loop);
    placeCursorForRun();
    enterWorkDir();
    makeLanes(state.laneCount);
    playSchedule(loop);
    return endTournament(loop, fresh);
}
