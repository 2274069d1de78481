// The files of a save replaced as one: a stop injected at every step of the
// commit, then the next start's clean-up, leaves the old save whole or the
// new one whole, and no file of the commit itself.
#include "persist/save_commit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/e2e.h"

namespace fs = std::filesystem;

namespace {

struct InjectedStop {};

int stopAtStep = -1;

void stopAt(int step) {
    if (step == stopAtStep) throw InjectedStop{};
}

const std::vector<std::string> extensions = {".esi", ".mes", ".log", ".dat"};

class SaveCommitTest : public ::testing::Test {
protected:
    void SetUp() override { setSaveStepHook(stopAt); }
    void TearDown() override {
        setSaveStepHook(nullptr);
        stopAtStep = -1;
    }
    std::string base() const { return dir_ / "torneo"; }
    // The old save in place and the new one written beside it.
    void layOut() const {
        for (const std::string& e : extensions) {
            e2e::writeFile(base() + e, "old" + e);
            e2e::writeFile(base() + e + ".tmp", "new" + e);
        }
    }
    // "old" or "new" when every file holds that save's bytes, else "mixed".
    std::string saveInPlace() const {
        std::string which;
        for (const std::string& e : extensions) {
            const std::string bytes = e2e::readFile(base() + e);
            const std::string age = bytes == "old" + e ? "old" : bytes == "new" + e ? "new" : "?";
            if (which.empty()) which = age;
            else if (which != age) return "mixed";
        }
        return which;
    }
    std::vector<std::string> leftOver() const {
        std::vector<std::string> names;
        for (const std::string& name : e2e::listTree(dir_.path()))
            if (name.find(".tmp") != std::string::npos || name.find(commitRecordExtension) != std::string::npos)
                names.push_back(name);
        return names;
    }
    e2e::TempDir dir_;
};

// Step 0 comes before the record: the old save stays. From step 1 on the
// record is in place: the next start finishes the renames.
TEST_F(SaveCommitTest, AStopAtAnyStepLeavesTheOldSaveOrTheNewOneWhole) {
    const int steps = 2 + static_cast<int>(extensions.size());
    for (int step = 0; step <= steps; ++step) {
        SCOPED_TRACE(step);
        layOut();
        stopAtStep = step;
        bool stopped = false;
        try {
            commitSaveFiles(base(), extensions);
        } catch (const InjectedStop&) {
            stopped = true;
        }
        EXPECT_EQ(stopped, step < steps);
        if (step > 0 && stopped) {
            EXPECT_TRUE(fs::exists(base() + commitRecordExtension));
        }
        finishInterruptedSave(base());
        EXPECT_EQ(saveInPlace(), step == 0 ? "old" : "new");
        EXPECT_EQ(leftOver(), std::vector<std::string>{});
    }
}

TEST_F(SaveCommitTest, ACommitRunThroughLeavesOnlyTheNewSave) {
    layOut();
    ASSERT_TRUE(commitSaveFiles(base(), extensions));
    EXPECT_EQ(saveInPlace(), "new");
    EXPECT_EQ(leftOver(), std::vector<std::string>{});
}

// A record cut short, or naming a file no save writes, commits nothing:
// the old save stays and the files written for the new one go.
TEST_F(SaveCommitTest, ARecordThatIsNotWholeCommitsNothing) {
    for (const char* record : {"tornix-conferma 1\n.esi\n.mes\n", "tornix-conferma 1\n.esi\n.rob\nfine\n", ""}) {
        SCOPED_TRACE(record);
        layOut();
        e2e::writeFile(base() + ".rob.tmp", "not a save's");
        e2e::writeFile(base() + commitRecordExtension, record);
        finishInterruptedSave(base());
        EXPECT_EQ(saveInPlace(), "old");
        EXPECT_EQ(leftOver(), std::vector<std::string>{base().substr(dir_.path().size() + 1) + ".rob.tmp"});
        fs::remove(base() + ".rob.tmp");
    }
}

// What stands in the way of a rename is seen before the record: nothing is
// replaced, and the files written for the save go.
TEST_F(SaveCommitTest, ADirectoryInTheWayStopsTheCommitBeforeItBegins) {
    layOut();
    fs::remove(base() + ".dat");
    fs::create_directory(base() + ".dat");
    EXPECT_FALSE(commitSaveFiles(base(), extensions));
    EXPECT_EQ(e2e::readFile(base() + ".esi"), "old.esi");
    EXPECT_EQ(leftOver(), std::vector<std::string>{});
}

// The clean-up at the start takes regular files only: a link to a device
// under a temporary name is the user's.
TEST_F(SaveCommitTest, CleanUpLeavesWhatNoSaveWrites) {
    fs::create_symlink("/dev/null", base() + ".dat.tmp");
    e2e::writeFile(base() + ".mes.tmp", "half a pool");
    finishInterruptedSave(base());
    EXPECT_TRUE(fs::is_symlink(base() + ".dat.tmp"));
    EXPECT_FALSE(fs::exists(base() + ".mes.tmp"));
}

}  // namespace
