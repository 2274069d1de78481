// The lock on a file: what a test finds in each state of the file, that a
// second taker is refused, and that the system lets go of it when its
// holder dies by a kill no program can catch.
#include "platform/file_lock.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "support/e2e.h"

namespace fs = std::filesystem;

namespace {

// Tests the lock from three sides: what FileLock::test reports for a path in each state, what a
// second FileLock gets while the first holds the file, and what is left after a holding process is
// killed. In the table, each case's callback puts the path into its state through a FileLock owned
// by the loop, so a lock taken there is still held when the path is tested. The last test needs a
// real second process, and a pipe tells the parent when the child has its lock.
struct LockCase {
    const char* name;
    std::function<void(const std::string& path, FileLock& holder)> layOut;
    LockHolder found;
};

TEST(FileLockTest, ATestFindsWhoHoldsTheLock) {
    const LockCase cases[] = {
        {"nothing there", [](const std::string&, FileLock&) {}, LockHolder::missing},
        {"a directory", [](const std::string& p, FileLock&) { fs::create_directory(p); }, LockHolder::missing},
        {"a file nobody holds", [](const std::string& p, FileLock&) { e2e::writeFile(p, "torneo\n"); }, LockHolder::nobody},
        {"a file held", [](const std::string& p, FileLock& holder) { ASSERT_TRUE(holder.take(p, true)); }, LockHolder::other},
        {"a file held, then let go",
         [](const std::string& p, FileLock& holder) {
             ASSERT_TRUE(holder.take(p, true));
             holder.release();
         },
         LockHolder::nobody},
        {"a file held whose name went",
         [](const std::string& p, FileLock& holder) {
             // The lock stays on the file that was opened, but the test goes by name, so once the
             // name is gone it finds nothing there.
             ASSERT_TRUE(holder.take(p, true));
             fs::remove(p);
         },
         LockHolder::missing},
        {"a file held whose name went and was made anew",
         [](const std::string& p, FileLock& holder) {
             // The new file under the old name is another file, so the lock still held on the
             // first one does not count for it.
             ASSERT_TRUE(holder.take(p, true));
             fs::remove(p);
             e2e::writeFile(p, "torneo\n");
         },
         LockHolder::nobody},
    };
    for (const LockCase& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::TempDir dir;
        FileLock holder;
        c.layOut(dir / "tornix.run", holder);
        EXPECT_EQ(FileLock::test(dir / "tornix.run"), c.found);
    }
}

TEST(FileLockTest, OnlyOneTakerHoldsIt) {
    e2e::TempDir dir;
    FileLock first, second;
    EXPECT_FALSE(first.take(dir / "tornix.run", false));  // missing, and not made
    EXPECT_FALSE(e2e::exists(dir / "tornix.run"));
    ASSERT_TRUE(first.take(dir / "tornix.run", true));
    EXPECT_TRUE(first.held());
    // The file exists by now, so this refusal comes from the lock and not from a missing file.
    EXPECT_FALSE(second.take(dir / "tornix.run", false));
    EXPECT_FALSE(second.held());
    first.release();
    EXPECT_TRUE(second.take(dir / "tornix.run", false));
    // The lock leaves the file's bytes to anyone.
    e2e::writeFile(dir / "tornix.run", "torneo\n");
    EXPECT_EQ(e2e::readFile(dir / "tornix.run"), "torneo\n");
}

TEST(FileLockTest, TheSystemLetsGoOfADeadHoldersLock) {
    e2e::TempDir dir;
    const std::string mark = dir / "tornix.run";
    int taken[2];
    ASSERT_EQ(pipe(taken), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        FileLock lock;
        const char byte = lock.take(mark, true) ? 1 : 0;
        // The byte, 1 for taken and 0 for refused, is sent after the attempt, so the parent cannot
        // test too early. _exit keeps the child from running the exit handlers it inherited from
        // the test program.
        if (write(taken[1], &byte, 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    // With the parent's own write end open, a child that died before writing would leave the read
    // below waiting forever instead of at end of file.
    close(taken[1]);
    char byte = 0;
    ASSERT_EQ(read(taken[0], &byte, 1), 1);
    close(taken[0]);
    ASSERT_EQ(byte, 1);
    EXPECT_EQ(FileLock::test(mark), LockHolder::other);
    kill(holder, SIGKILL);
    int status = 0;
    // kill only sends the signal; the wait makes sure the process has ended before the lock is
    // tested again.
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    EXPECT_EQ(FileLock::test(mark), LockHolder::nobody);
}

}  // namespace
