// The save file reader on arbitrary bytes: the head through the set-up
// (WorkDir, tools, robots) and the tail into the MatchList and the options.
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "match/match_list.h"
#include "persist/save_file.h"
#include "platform/files.h"
#include "setup/command_file.h"
#include "state/tournament_state.h"

namespace {

void layOutTools() {
    fuzz::writeFile("ppc.exe", "", 0755);
    fuzz::writeFile("crobots.exe", "#!/bin/sh\nexit 0\n");
    fuzz::writeFile("patch.dat", std::string(5280, '\0'));
    // A resume takes its value pool from the .mes file; 20 stands on two lines, so four lines give
    // three distinct values.
    fuzz::writeFile("fz.mes", "10\r\n20\r\n20\r\n30\r\n");
    // A save that keeps a log continues this one.
    fuzz::writeFile("fz.log", "");
    fuzz::layOutRobots();
}

FUZZ_CHECK void checkTail(int32_t entryCount) {
    // Checked before the loop, which uses entryCount as its bound for seatOf.
    if (entryCount < 0 || entryCount > matchListCapacity()) fuzz::fail("remaining entries exceed the MatchList");
    int seats = seatsPerEntry(state.faceToFace);
    // Robots count from 0, so with robotCount 3 a seat may hold 2 but not 3.
    for (int32_t e = 0; e < entryCount; ++e)
        for (int s = 0; s < seats; ++s)
            if (seatOf(e, s) >= state.robotCount) fuzz::fail("restored entry names a robot that does not exist");
    if (state.robotCount < 1 || state.robotCount > robotSlots) fuzz::fail("robotCount out of range after resume");
    if (state.reportInterval == 0) fuzz::fail("report interval 0 after resume");
    if (state.extraFirstRobot != 0 && state.extraFirstRobot != 1) fuzz::fail("extraFirstRobot is no flag");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The static runs home() and then the layout once per process; later inputs reuse the files.
    static bool laidOut = (fuzz::home(), layOutTools(), true);
    (void)laidOut;
    fuzz::resetState();
    state.tournamentName.set("fz");
    state.reportFileName.set("fz.sco");
    fuzz::writeFile("fz.dat", std::string_view(reinterpret_cast<const char*>(data), size));
    std::unique_ptr<File> in = File::open("fz.dat", "rt");
    // Stays -1 unless readSaveTail returns, and checkTail refuses a negative count.
    int32_t entryCount = -1;
    int code = fuzz::exitCodeOf([&] {
        // Both calls read the same open file, so the tail starts where the set-up stopped reading.
        setUpTournament(*in, fromSaveFile);
        entryCount = readSaveTail(*in);
    });
    in.reset();
    // -1 means the lambda ran to its end without the exit routine, so only then is the state
    // checked.
    if (code == -1) checkTail(entryCount);
    else if (code != 255) fuzz::fail("resume ended with a code other than 255");
    // Must come before the removal, since "fz" is a relative path.
    fuzz::goHome();
    fuzz::removeTree("fz");
    return 0;
}
