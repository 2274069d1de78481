// The lanes are named corsia1, corsia2, ...: no robot, tool or file of the
// WorkDir has a name without an extension but "L", "E" and "cmnd".
#include "setup/lanes.h"

#include <string>
#include <vector>

#include "platform/command_runner.h"
#include "platform/console.h"
#include "platform/files.h"
#include "state/program_stop.h"
#include "state/robot_names.h"
#include "state/tournament_state.h"

namespace {

std::string laneName(int k) { return "corsia" + std::to_string(k); }

std::string sourceName() {
    std::string_view v = state.testedSourceName.view();
    return std::string(v.substr(0, v.find(' ')));
}

// The staged files a run needs, each once (a robot may be seated twice).
std::vector<std::string> stagedNames() {
    std::vector<std::string> names = {"crobots.exe", "ppc.exe", sourceName()};
    for (int slot = 1; slot < state.robotCount; ++slot) {
        std::string name = robotFileName(slot);
        bool seen = false;
        for (const std::string& n : names) seen = seen || n == name;
        if (!seen) names.push_back(name);
    }
    return names;
}

bool placeInLane(const std::string& name, const std::string& lane) {
    if (linkFile(name, lane + "\\" + name)) return true;
    return runCommand("copy >nul " + name + " " + lane) == 0;
}

[[noreturn]] void laneFailed(const std::string& lane) {
    screenPrint("\nErrore: non riesco a preparare la corsia %s\n", lane.c_str());
    fatalStop();
}

}  // namespace

void makeLanes(int count) {
    state.laneDirectories = {""};
    if (count <= 1) return;
    std::vector<std::string> staged = stagedNames();
    state.laneDirectories.clear();
    for (int k = 1; k <= count; ++k) {
        std::string lane = laneName(k);
        if (!makeDirectory(lane)) laneFailed(lane);
        state.laneDirectories.push_back(lane);
        for (const std::string& name : staged)
            if (!placeInLane(name, lane)) laneFailed(lane);
    }
}

int laneTotal() { return static_cast<int>(state.laneDirectories.size()); }

const std::string& laneDirectory(int lane) { return state.laneDirectories[static_cast<std::size_t>(lane)]; }

std::string laneFile(int lane, std::string_view name) {
    const std::string& dir = laneDirectory(lane);
    return dir.empty() ? std::string(name) : dir + "\\" + std::string(name);
}

// A lane holds whatever its runs left there (the clock library's mark, a
// game's own files) beside what was staged: it goes whole.
void removeLanes() {
    for (const std::string& lane : state.laneDirectories)
        if (!lane.empty()) removeDirectoryWhole(lane);
    state.laneDirectories = {""};
}

void removeLaneDirectories(std::string_view workDir) {
    for (int k = 1; k <= maxLanes; ++k) {
        const std::string lane = std::string(workDir) + "\\" + laneName(k);
        if (isDirectory(lane)) removeDirectoryWhole(lane);
    }
}
