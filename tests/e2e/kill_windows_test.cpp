// Whatever kills tornix.exe, nothing it started lives on: killed while a
// program is being started (the start held open by the test hook, after the
// program exists and before it is resumed), in one lane and in four, no
// process of its tree is left, and the next start removes the dead WorkDir
// and plays the tournament.
#ifdef _WIN32

#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/e2e_fixtures.h"
#include "support/process_tree_win32.h"

using namespace e2e;

namespace {

DWORD parentOf(DWORD pid) {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    DWORD parent = 0;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        if (entry.th32ProcessID == pid) parent = entry.th32ParentProcessID;
    CloseHandle(snapshot);
    return parent;
}

// As the task manager ends a program: at once, with nothing of its own run.
void killProcess(DWORD pid) {
    const HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    ASSERT_NE(process, nullptr);
    TerminateProcess(process, 1);
    WaitForSingleObject(process, INFINITE);
    CloseHandle(process);
}

struct HeldStart {
    const char* name;
    const char* lanes;
    const char* startNumber;  // the start held, counting from 1
};

class KilledWhileStarting : public testing::TestWithParam<HeldStart> {};

TEST_P(KilledWhileStarting, LeavesNoProcessAndTheNextStartPlays) {
    TempDir dir;
    layOutTournament(dir, 3, 4, "38 40 42\n");
    const std::string held = dir / "held.txt";
    DWORD tornixPid = 0;
    DWORD heldPid = 0;
    std::vector<TreeProcess> tree;
    {
        Background first(dir.path(), TORNIX_BIN, {"-q", "-f", GetParam().lanes},
                         {.env = {{"TORNIX_TEST_HOLD_START", held}, {"TORNIX_TEST_HOLD_START_AT", GetParam().startNumber}}});
        ASSERT_TRUE(waitUntil([&] { return readFile(held).find('\n') != std::string::npos; })) << "no start was held";
        heldPid = static_cast<DWORD>(std::stoul(readFile(held)));
        tornixPid = parentOf(heldPid);
        ASSERT_NE(tornixPid, 0u);
        tree = openDescendantsOf(tornixPid);
        ASSERT_TRUE(std::any_of(tree.begin(), tree.end(), [&](const TreeProcess& p) { return p.pid == heldPid; }));
        killProcess(tornixPid);
        first.wait();
    }
    // A guard, not a timing check: a process in Tornix's job ends with it at once.
    for (const TreeProcess& p : tree)
        EXPECT_EQ(WaitForSingleObject(p.handle, 20000), WAIT_OBJECT_0) << "process " << p.pid << " (" << std::filesystem::path(p.program).string() << ") lives on";
    closeAll(tree);
    RunResult next = tornix(dir.path(), {"-q", "-f", GetParam().lanes});
    EXPECT_EQ(next.exitCode, 0) << next.out;
    EXPECT_FALSE(exists(dir / "torneo"));
    EXPECT_TRUE(exists(dir / "torneo.sco"));
}

INSTANTIATE_TEST_SUITE_P(Starts, KilledWhileStarting,
                         testing::Values(HeldStart{"FirstStartInOneLane", "-j=1", "1"},
                                         HeldStart{"NinthStartInFourLanes", "-j=4", "9"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

#endif
