// Whatever kills tornix.exe, nothing it started lives on: killed while a
// program is being started (the start held open by the test hook, after the
// program exists and before it is resumed), in one lane and in four, no
// process of its tree is left, and the next start removes the dead WorkDir
// and plays the tournament.
#ifdef _WIN32

#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/e2e.h"
#include "support/e2e_fixtures.h"

using namespace e2e;

namespace {

// The processes descended from `root` that still run.
std::set<DWORD> descendantsOf(DWORD root) {
    std::set<DWORD> tree = {root};
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return {};
    for (bool grew = true; grew;) {
        grew = false;
        PROCESSENTRY32W entry = {};
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
            if (tree.count(entry.th32ParentProcessID) != 0 && tree.insert(entry.th32ProcessID).second) grew = true;
    }
    CloseHandle(snapshot);
    tree.erase(root);
    return tree;
}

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

bool hasEnded(DWORD pid) {
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (process == nullptr) return true;
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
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
    std::set<DWORD> tree;
    {
        Background first(dir.path(), TORNIX_BIN, {"-q", "-f", GetParam().lanes},
                         {.env = {{"TORNIX_TEST_HOLD_START", held}, {"TORNIX_TEST_HOLD_START_AT", GetParam().startNumber}}});
        ASSERT_TRUE(waitUntil([&] { return readFile(held).find('\n') != std::string::npos; })) << "no start was held";
        heldPid = static_cast<DWORD>(std::stoul(readFile(held)));
        tornixPid = parentOf(heldPid);
        ASSERT_NE(tornixPid, 0u);
        tree = descendantsOf(tornixPid);
        ASSERT_EQ(tree.count(heldPid), 1u);
        killProcess(tornixPid);
        first.wait();
    }
    for (DWORD pid : tree) EXPECT_TRUE(waitUntil([&] { return hasEnded(pid); }, 20)) << "process " << pid << " lives on";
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
