// The command file reader on arbitrary bytes: counts, robot entries and
// option lines, through the whole set-up (WorkDir, tools, robots) and the
// schedule built from what was read.
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "match/match_list.h"
#include "platform/files.h"
#include "setup/command_file.h"
#include "state/tournament_state.h"

namespace {

void layOutTools() {
    fuzz::writeFile("ppc.exe", "", 0755);
    // A game of another length than the patchable one is staged unpatched.
    fuzz::writeFile("crobots.exe", "#!/bin/sh\nexit 0\n");
    fuzz::writeFile("patch.dat", std::string(5280, '\0'));
    fuzz::writeFile("fz.mem", "10 20 30\n20 40\n");
    fuzz::layOutRobots();
}

FUZZ_CHECK void checkRecord() {
    if (state.robotCount < 1 || state.robotCount > robotSlots) fuzz::fail("robotCount out of range after set-up");
    if (state.matchesPerRun <= 0) fuzz::fail("matchesPerRun not positive after set-up");
    if (state.leaderCount < 1 || state.leaderCount > state.robotCount) fuzz::fail("leaderCount out of range");
    if (state.testedSourceName.empty()) fuzz::fail("no robot under test after set-up");
}

FUZZ_CHECK void checkSchedule(int32_t entryCount) {
    if (entryCount < 0 || entryCount > matchListCapacity()) fuzz::fail("schedule larger than the MatchList");
    int seats = seatsPerEntry(state.faceToFace);
    for (int32_t e = 0; e < entryCount; ++e)
        for (int s = 0; s < seats; ++s)
            if (seatOf(e, s) >= state.robotCount) fuzz::fail("schedule names a robot that does not exist");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool laidOut = (fuzz::home(), layOutTools(), true);
    (void)laidOut;
    fuzz::resetState();
    state.commandFileName.set("fz.rob");
    state.tournamentName.set("fz");
    state.reportFileName.set("fz.sco");
    // The first byte plays the part of the switches that shape the reading.
    if (size > 0) {
        state.faceToFace = data[0] & 1;
        state.extraFirstRobot = (data[0] >> 1) & 1;
        if (state.extraFirstRobot) state.robotEntries[0].set("a.pr");
        if (data[0] & 4) {
            state.matchesOverrideSet = 1;
            state.matchesOverride = 2;
        }
        ++data;
        --size;
    }
    fuzz::writeFile("fz.rob", std::string_view(reinterpret_cast<const char*>(data), size));
    std::unique_ptr<File> in = File::open("fz.rob", "rb");
    int code = fuzz::exitCodeOf([&] { setUpTournament(*in, fromCommandFile); });
    in.reset();
    if (code == -1) {
        checkRecord();
        int32_t entryCount = 0;
        if (fuzz::exitCodeOf([&] { entryCount = buildMatchList(); }) == -1) checkSchedule(entryCount);
    } else if (code != 255) {
        fuzz::fail("set-up ended with a code other than 255");
    }
    fuzz::goHome();
    fuzz::removeTree("fz");
    return 0;
}
