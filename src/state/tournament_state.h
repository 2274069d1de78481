// The one global record of a run of the program: switches, settings,
// counters, names, the robot table and the two storage blocks, which it
// owns. Every part of the program reads and writes these fields in place;
// none keeps a copy.
#pragma once

#include <cstdint>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_lock.h"
#include "platform/files.h"
#include "state/fixed_text.h"
#include "state/parameter_grid.h"
#include "state/tally_data.h"

// Capacities of the record's texts and tables.
constexpr int robotSlots = 25;                // robot table rows: 24 from the command file, 1 for -r
constexpr int robotsFromFile = 24;            // most robots a command file may list
constexpr int matchListBytes = 42505;         // MatchList block
constexpr int poolSlots = 19000;              // ValuePool slots
constexpr int poolSlotChars = valueTextBytes;  // one slot: a cell of 4 values of 20 characters, 3 commas, the terminator
constexpr int valuePoolBytes = poolSlots * poolSlotChars;  // 1596000
constexpr int maxDistinctValues = 40;         // rows of the best-values report
constexpr int maxLanes = 64;                  // most game runs at once (-j)

using TitleText = FixedText<50>;
using NameText = FixedText<100>;     // commandFileName, outputBaseArg, tournamentName, counterCommand
using ShortText = FixedText<50>;     // reportFileName, robotEntries
// A robot's name on the game line: an entry of up to 49 characters and the
// blank that separates it from the next name.
using RobotArgText = FixedText<51>;
using ExtraArgsText = FixedText<8>;

// The line that tells the user the counting program was not found: not yet
// called for, due at the next refresh, or given once.
enum class CounterNotice { none, due, given };

struct TournamentState {
    /* Settings and counters */
    int16_t robotCount = 0;          // robots in the tournament, the -r robot included
    int16_t leaderCount = 1;         // robots 0..leaderCount-1 take the first seat of the entries
    int16_t matchesPerRun = 0;       // matches per game run (its -m value)
    int16_t matchesOverride = 0;     // count replacing the command file's while matchesOverrideSet
    int16_t twoPhase = 0;            // flag, -a: a Face2Face phase, then a 4vs4 phase
    int16_t phaseOneMatches = 0;     // x of -a=x: matches of the Face2Face phase, 0 = the file's
    int32_t matchIndex = 0;          // MatchList entry being built, shuffled or played; at a save, the
                                     // last one done (-1 interleaved: every entry is still to play)
    int32_t matchesBefore = 0;       // entries played by earlier runs of a resumed tournament
    int16_t reportInterval = 0;      // standings refreshed after every reportInterval-th entry
    int16_t outputNameSet = 0;       // flag: a D= option named the report file
    int16_t logMode = 0;             // 0 no log, 1 log with header, 2 resumed log continued
    std::unique_ptr<File> logStream; // the open match log
    int16_t keepOrder = 0;           // flag, option O: schedule played unshuffled
    int16_t repeatsPerEntry = 0;     // game runs per MatchList entry, 0 = not decided yet
    int16_t winReward = 3;           // copies added to the pool on a win (-w)
    int16_t drawReward = 0;          // copies added on a draw (-p)
    int16_t lossPenalty = 1;         // copies removed on a loss (-l)
    int16_t drawPolicy = 0;          // how a run's value is drawn: 0 pool, 1 bayes (-s); saved with the tallies
    int16_t drawPolicySet = 0;       // flag: -s was given, and wins over the policy of a save
    int16_t winRewardSet = 0;        // flag: -w was given, and wins over the reward of a save
    int16_t drawRewardSet = 0;       // flag: -p was given, and wins over the reward of a save
    int16_t lossPenaltySet = 0;      // flag: -l was given, and wins over the penalty of a save
    int32_t clockOffset = -1;        // seconds the next game run's clock is ahead; -1 until chosen; saved with the tallies
    int64_t runsInTable = 0;         // rows of the per-run table (.partite.csv) so far; saved with the tallies
    int64_t keptLogBytes = -1;       // log bytes a save counts (read back: a resume cuts a longer log to it); -1 none
    int64_t keptTableBytes = -1;     // the same for the per-run table
    int16_t stopTenths = 0;          // -x: the stop's confidence in tenths of a percent (800 to 999), 0 no stop; saved with the tallies
    int64_t ruleBudget = 0;          // runs of the budget the best-value rule's mixture was chosen for, once per program run; 0 none yet
    ValueText bestNamed;             // the value the best-value rule named, once it did in this program run; "" before
    int16_t stopSet = 0;             // flag: -x was given, and wins over the stop of a save
    int16_t toleranceTenths = 0;     // -e: the verdict's and the stop's tolerance in tenths of a point of the balanced share (0 to 200), 0 none; saved with the tallies
    int16_t toleranceSet = 0;        // flag: -e was given, and wins over the tolerance of a save
    int16_t extraFirstRobot = 0;     // flag, -r: slot 0 holds the switch's robot
    int16_t matchesOverrideSet = 0;  // flag: matchesOverride is in force
    int16_t quiet = 0;               // flag, -q: no banner, question or screen standings
    int16_t faceToFace = 0;          // flag: two-robot entries instead of four-robot ones
    int16_t laneCount = 1;           // -j: game runs played at once, each in a lane of its own; never saved
    TitleText programTitle = "Tornix v1.0 - metodo Sarvel";  // shown in banners and the log header
    NameText commandFileName = "torneo.rob";  // the command file
    int16_t unpatchedCrobots = 0;    // flag: the staged game was copied unpatched
    ExtraArgsText crobotsExtraArgs;  // "" or "-g ", placed after the -m value of the game line
    int32_t poolCount = 0;           // occupied ValuePool slots

    /* Names, storage and robot table */
    NameText outputBaseArg;          // value of -d; work space while the names are derived
    NameText tournamentName;         // names the WorkDir and the .dat, .mes, .mem, .log files
    std::vector<char> valuePool;     // ValuePool block: poolSlots slots of poolSlotChars, made by allocateStorage
    NameText counterCommand;         // command line of the user's counting program
    ShortText reportFileName;        // the standings report file
    std::vector<uint8_t> matchList;  // MatchList block: entries of 2 or 4 robot numbers, made by allocateStorage
    RobotArgText testedSourceName;   // source of the robot under test, with a trailing blank
    RobotArgText robotArgs[robotSlots];  // per robot, its name on the game line, with a blank
    ShortText robotEntries[robotSlots];  // per robot, its entry as read

    /* The parameters tuned */
    ParameterGrid parameterGrid;     // the .par file's parameters and values; empty for a .mem's one parameter

    /* Per-value results */
    ValueTallies valueTallies;       // seats of the robot under test per value, kept across phases and saves
    std::vector<int32_t> entryRunsDone;  // per MatchList entry, runs played of an interleaved schedule; saved with the tallies

    /* What the rooms keep for the whole program run; never saved */
    // The lanes (setup/lanes).
    std::vector<std::string> laneDirectories = {""};  // per lane, its directory; the WorkDir alone by default
    // The WorkDir (setup/workdir).
    int16_t workDirCreated = 0;      // flag: this run of the program made the WorkDir
    int16_t insideWorkDir = 0;       // flag: the WorkDir is the current directory
    FileLock workDirLock;            // held on the mark of the WorkDir this run made, while it is there
    // The game clock (match/game_clock, match/clock_mark).
    std::optional<std::string> clockLibrary;  // the clock library the games run with; absent: the real clock
    int16_t clockNoticeShown = 0;    // flag: the one line about a missing library is out
    int16_t clockMarkDecided = 0;    // flag: a run has told whether the library took hold
    int16_t clockMarkMissing = 0;    // flag: and it did not
    std::vector<char> clockMarkWatched;  // per lane: its running game was to leave the mark
    // The screen, the log and the tables (match/progress_line, persist, tuning/value_results).
    std::string progressLinePrinted;  // the text of the last progress line printed off a terminal
    CounterNotice counterNotice = CounterNotice::none;  // the line about a counting program not found
    std::unique_ptr<File> runTableStream;  // the open per-run table (.partite.csv)
    int64_t runTableBytes = 0;       // its length with every row written so far
    int16_t runTableBroken = 0;      // flag: a write to it failed; the stop under way writes no more to it
    int16_t schedulesBegun = 0;      // schedules this run of the program began: 2 in the 4vs4 phase of -a
    std::string stopLine;            // the line -x's stop puts before the verdict; empty unless it ended the tournament
};

// The record, defined once.
extern TournamentState state;

// Slot k of the ValuePool as a text of at most 20 characters.
inline char* poolSlot(int32_t k) { return state.valuePool.data() + static_cast<int64_t>(k) * poolSlotChars; }
// The runs of an interleaved schedule played so far, earlier saves' included; 0 in the classic order.
int64_t interleavedRunsDone();
