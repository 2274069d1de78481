// The file layer's behaviour, run once on the host's file system in a fresh
// directory and once on the in-memory one: wherever the program can tell
// them apart, the two must answer alike, or a fuzz target on memory would
// test another program than the one that runs.
#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/files_memory.h"
#include "platform/command_runner.h"
#include "platform/stand_in_runner.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "support/e2e.h"

namespace {

// Names the file system that answers File::open, changeDirectory and the other free functions
// while a test body runs. The bodies do not ask which one it is; the difference stays in SetUp,
// TearDown and putProgram.
enum class Host { posix, memory };

class FileSystemTest : public ::testing::TestWithParam<Host> {
protected:
    void SetUp() override {
        if (GetParam() == Host::memory) {
            memory_ = std::make_unique<MemoryFileSystem>();
            // The swap has to come before changeDirectory, which goes to the file system in place
            // at that moment: without the swap it would look for /work on the host.
            swap_ = std::make_unique<FileSystemSwap>(*memory_);
            memory_->addDirectory("/work");
            ASSERT_TRUE(changeDirectory("/work"));
        } else {
            temp_ = std::make_unique<e2e::TempDir>();
            char here[4096];
            ASSERT_NE(getcwd(here, sizeof here), nullptr);
            startDir_ = here;
            ASSERT_TRUE(changeDirectory(temp_->path()));
        }
    }
    // The working directory belongs to the whole process, so a host test that left it changed
    // would hand it on to the next test. temp_ is set only on the host; in memory the current
    // directory is kept by memory_ itself.
    void TearDown() override {
        if (temp_ != nullptr) {
            EXPECT_TRUE(changeDirectory(startDir_));
        }
    }

    // An ASSERT_ macro returns from the function it stands in, so a failure here ends put but not
    // the calling test, which is marked failed and goes on. The default mode replaces what the
    // file held; "at" and "ab" add to it.
    static void put(const std::string& path, std::string_view bytes, const char* mode = "wb") {
        std::unique_ptr<File> f = File::open(path, mode);
        ASSERT_NE(f, nullptr) << path;
        f->write(bytes);
        ASSERT_TRUE(f->close());
    }
    // The bytes of `path` as read in `mode`, or "<missing>".
    static std::string got(const std::string& path, const char* mode = "rb") {
        std::unique_ptr<File> f = File::open(path, mode);
        if (f == nullptr) return "<missing>";
        std::string bytes;
        // c is an int so that the end, -1, stays apart from a byte 0xFF, which comes back as 255.
        for (int c = f->getByte(); c != -1; c = f->getByte()) bytes.push_back(static_cast<char>(c));
        return bytes;
    }

    // A file with its execute bits, laid down as the host allows.
    void putProgram(const std::string& path, std::string_view bytes) {
        if (memory_ != nullptr) {
            // addFile is given a full path, hence the current directory in front, and takes the
            // permission bits directly. The chmod below is a host call and would not reach a file
            // in memory.
            memory_->addFile(memory_->currentDirectory() + "/" + path, bytes, 0755);
            return;
        }
        put(path, bytes);
        ASSERT_EQ(chmod(path.c_str(), 0755), 0);
    }

private:
    // Members are destroyed in reverse order, so swap_ goes before the memory_ it was built on.
    // Keep memory_ declared first.
    std::unique_ptr<MemoryFileSystem> memory_;
    std::unique_ptr<FileSystemSwap> swap_;
    std::unique_ptr<e2e::TempDir> temp_;
    std::string startDir_;
};

TEST_P(FileSystemTest, MissingFileIsNoFileAndNoErrorToDelete) {
    EXPECT_EQ(File::open("nothing", "rb"), nullptr);
    EXPECT_EQ(lastFailureReason(), "percorso inesistente");
    // The backslash has to count as a separator here: taken as part of a plain name, "wt" would
    // simply create the file and the open would succeed.
    EXPECT_EQ(File::open("nowhere\\file", "wt"), nullptr);
    EXPECT_EQ(lastFailureReason(), "percorso inesistente");
    EXPECT_FALSE(pathExists("nothing"));
    EXPECT_EQ(fileKind("nothing"), FileKind::missing);
    EXPECT_TRUE(deleteFile("nothing"));
    EXPECT_FALSE(renameFile("nothing", "other"));
    EXPECT_FALSE(copyFileMode("nothing", "other"));
}

TEST_P(FileSystemTest, RenameReplacesTheTarget) {
    put("a", "first");
    put("b", "second");
    ASSERT_TRUE(renameFile("a", "b"));
    EXPECT_EQ(got("b"), "first");
    EXPECT_FALSE(pathExists("a"));
    ASSERT_TRUE(makeDirectory("d"));
    EXPECT_FALSE(renameFile("b", "d")) << "a file never replaces a directory";
    EXPECT_EQ(got("b"), "first");
}

TEST_P(FileSystemTest, DirectoriesAreMadeEnteredAndRemoved) {
    ASSERT_TRUE(makeDirectory("d"));
    EXPECT_FALSE(makeDirectory("d"));
    EXPECT_TRUE(lastFailureWasExisting());
    EXPECT_TRUE(isDirectory("d"));
    EXPECT_EQ(fileKind("d"), FileKind::other);
    EXPECT_EQ(File::open("d", "rb"), nullptr) << "a directory is not read as a file";
    put("d\\f", "in d");
    EXPECT_FALSE(removeDirectory("d")) << "not empty";
    ASSERT_TRUE(changeDirectory("d"));
    EXPECT_EQ(got("f"), "in d");
    EXPECT_EQ(got("..\\d\\f"), "in d");
    ASSERT_TRUE(changeDirectory(".."));
    EXPECT_FALSE(deleteFile("d")) << "deleting a file never removes a directory";
    ASSERT_TRUE(makeDirectory("d\\sub"));
    // sub is empty at this point and stays all the same: the call deletes the files directly in d
    // and no directory below it. It reports failure although f is already gone, so a false result
    // does not mean that nothing changed.
    EXPECT_FALSE(removeDirectoryWhole("d")) << "what lies below a subdirectory stays";
    EXPECT_FALSE(pathExists("d\\f"));
    EXPECT_TRUE(isDirectory("d\\sub"));
    ASSERT_TRUE(removeDirectory("d\\sub"));
    put("d\\g", "");
    EXPECT_TRUE(removeDirectoryWhole("d"));
    EXPECT_FALSE(pathExists("d"));
}

// The file named last goes only once everything else has: a removal that
// cannot finish leaves it, and names what stayed.
TEST_P(FileSystemTest, DirectoryRemovedWholeKeepsItsLastFileToTheEnd) {
    ASSERT_TRUE(makeDirectory("d"));
    put("d\\mark", "");
    put("d\\f", "");
    ASSERT_TRUE(makeDirectory("d\\sub"));
    put("d\\sub\\g", "");
    std::string stayed;
    EXPECT_FALSE(removeDirectoryWhole("d", "mark", &stayed));
    EXPECT_TRUE(stayed.ends_with("d/sub")) << stayed;
    EXPECT_EQ(lastFailureReason(), "directory non vuota");
    EXPECT_FALSE(pathExists("d\\f"));
    EXPECT_TRUE(pathExists("d\\mark"));
    ASSERT_TRUE(deleteFile("d\\sub\\g"));
    ASSERT_TRUE(removeDirectory("d\\sub"));
    // stayed still holds the path from the failed call, so the empty string expected next shows
    // that a successful removal clears it.
    EXPECT_TRUE(removeDirectoryWhole("d", "mark", &stayed));
    EXPECT_EQ(stayed, "");
    EXPECT_FALSE(pathExists("d"));
}

TEST_P(FileSystemTest, TextModeWritesCrLfAndReadsBothLineEnds) {
    put("t", "a\nb\n", "wt");
    EXPECT_EQ(got("t"), "a\r\nb\r\n");
    EXPECT_EQ(got("t", "rt"), "a\nb\n");
    put("t", "c\n", "at");
    EXPECT_EQ(got("t"), "a\r\nb\r\nc\r\n");
    put("r", "x\r\ny\rz\n\r", "wb");
    EXPECT_EQ(got("r"), "x\r\ny\rz\n\r");
    // Only a CR directly before an LF is dropped. The 8 bytes x CR LF y CR z LF CR read as 7
    // characters: the CR after y and the one at the very end stay.
    EXPECT_EQ(got("r", "rt"), "x\ny\rz\n\r");
    std::unique_ptr<File> f = File::open("r", "rt");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->length(), 8) << "the length counts the bytes on disk";
    // The rest of a file in one piece reads as byte after byte would.
    EXPECT_EQ(f->getByte(), 'x');
    EXPECT_EQ(f->getByte(), '\n');
    // The pushed-back byte must come out first in readRest, and once only: two characters were
    // read, one was returned, so the rest starts at that LF again.
    f->ungetByte('\n');
    std::string rest;
    f->readRest(rest);
    EXPECT_EQ(rest, "\ny\rz\n\r");
    std::string whole;
    File::open("r", "rb")->readRest(whole);
    EXPECT_EQ(whole, "x\r\ny\rz\n\r");
    // A CR LF across the edge of what a read brings in at once.
    for (std::size_t before : {std::size_t{511}, std::size_t{512}, std::size_t{4095}}) {
        // The CR stands at index `before`. With 511 it is the last byte of a 512-byte block and
        // its LF opens the next one; with 4095 the same happens at 4096. The final CR has nothing
        // after it and must still be delivered.
        put("edge", std::string(before, 'a') + "\r\nb\r", "wb");
        EXPECT_EQ(got("edge", "rt"), std::string(before, 'a') + "\nb\r") << before;
    }
    // Nothing is written in either call, so only the opening counts: "ab" leaves the file as it
    // was, "wb" empties it.
    put("r", "", "ab");
    EXPECT_EQ(got("r"), "x\r\ny\rz\n\r");
    put("r", "", "wb");
    EXPECT_EQ(got("r"), "");
}

TEST_P(FileSystemTest, LinksShareTheFileAndSameFileSeesIt) {
    put("a", "one");
    ASSERT_TRUE(linkFile("a", "b"));
    EXPECT_FALSE(linkFile("a", "b"));
    EXPECT_TRUE(lastFailureWasExisting());
    EXPECT_TRUE(sameFile("a", "b"));
    // Opening with "wb" must empty the existing file, not put a new one in its place, or the name
    // a would still show "one".
    put("b", "two");
    EXPECT_EQ(got("a"), "two");
    ASSERT_TRUE(deleteFile("a"));
    EXPECT_EQ(got("b"), "two");
    put("c", "two");
    EXPECT_FALSE(sameFile("b", "c")) << "the same bytes are not the same file";
    // With no file behind either name, the paths themselves are compared after ".." is worked out.
    // No directory d exists in this test, so the answer cannot depend on it.
    EXPECT_TRUE(sameFile("missing", "d\\..\\missing"));
    EXPECT_FALSE(sameFile("missing", "b"));
}

TEST_P(FileSystemTest, CopyCommandKeepsBytesAndPermissionBits) {
    putProgram("prog.exe", "#!/bin/sh\nexit 0\n");
    put("plain", "data");
    // This leaves a prog2.exe without execute bits, so the next copy has to change the bits of a
    // file that already exists, not just set them on a new one.
    ASSERT_EQ(runCommand("copy >nul plain prog2.exe"), 0);
    EXPECT_FALSE(fileSystem().isRunnable("prog2.exe"));
    ASSERT_EQ(runCommand("copy >nul prog.exe prog2.exe"), 0);
    EXPECT_TRUE(fileSystem().isRunnable("prog2.exe")) << "a copied program still runs";
    EXPECT_EQ(got("prog2.exe"), "#!/bin/sh\nexit 0\n");
    put("plain2", "");
    ASSERT_TRUE(copyFileMode("prog.exe", "plain2"));
    EXPECT_TRUE(fileSystem().isRunnable("plain2"));
    ASSERT_TRUE(makeDirectory("d"));
    EXPECT_EQ(runCommand("copy >nul plain d"), 0);
    EXPECT_EQ(got("d/plain"), "data");
    EXPECT_EQ(runCommand("copy plain plain"), 1) << "a copy onto itself would empty it";
    EXPECT_EQ(got("plain"), "data");
    EXPECT_EQ(runCommand("copy missing d"), 1);
    EXPECT_EQ(runCommand("copy <missing plain d"), 1);
    EXPECT_EQ(runCommand("copy d plain"), 1) << "a directory is not copied";
    EXPECT_EQ(runCommand("copy >out plain d"), 0);
    EXPECT_EQ(got("out"), "") << "copy prints nothing, but its output file is made";
}

// Small reads (byte by byte), large ones (the rest in one piece), the end,
// and a seek back from the end: the bytes come in order, none twice.
TEST_P(FileSystemTest, ReadsInSmallAndLargePiecesAndAgainAfterASeek) {
    std::string bytes;
    // The pattern repeats every 251 bytes, which divides neither 512 nor 4096. A block delivered
    // twice or left out therefore shifts the values and shows: 4096 bytes further on, the value
    // differs.
    for (int i = 0; i < 20000; ++i) bytes.push_back(static_cast<char>(i * 7 % 251));
    put("big", bytes);
    std::unique_ptr<File> in = File::open("big", "rb");
    ASSERT_NE(in, nullptr);
    std::string read;
    for (int i = 0; i < 1000; ++i) read.push_back(static_cast<char>(in->getByte()));
    in->readRest(read);
    EXPECT_EQ(read, bytes);
    EXPECT_EQ(in->getByte(), -1);
    // The seek must also undo the end reached just before. Byte 4095 is the last of the first
    // 4096, so the readRest after it begins exactly on that edge.
    ASSERT_TRUE(in->seek(4095));
    EXPECT_EQ(in->getByte(), static_cast<unsigned char>(bytes[4095]));
    std::string rest;
    in->readRest(rest);
    EXPECT_EQ(rest, bytes.substr(4096));
    EXPECT_TRUE(in->close());
}

INSTANTIATE_TEST_SUITE_P(BothHosts, FileSystemTest, ::testing::Values(Host::posix, Host::memory),
                         [](const auto& info) { return info.param == Host::posix ? "posix" : "memory"; });

// --- Only in memory: the program stand-ins ---

TEST(MemoryFileSystemTest, StandInRunsInItsDirectoryWithItsRedirections) {
    // The swaps are declared after the objects they refer to, so they are undone first when the
    // test ends.
    MemoryFileSystem memory;
    StandInRunner programs(memory);
    FileSystemSwap swap(memory);
    ProgramRunnerSwap runnerSwap(programs);
    // No directory is added by hand: addFile makes those above the file, which is why
    // changeDirectory("/w") works below.
    memory.addFile("/w/t/ppc.exe", "", 0755);
    memory.addFile("/w/t/r.pr", "source");
    memory.addFile("/w/t/off", "", 0644);
    std::vector<std::string> seen;
    programs.add("ppc", [&](MemoryFileSystem& files, const std::vector<std::string>& args, std::string& out,
                            std::string& err) {
        seen = args;
        out = "printed";
        err = "complained";
        return files.contents(args[0]).value_or("") == "source" ? 0 : 3;
    });
    programs.add("off", [](MemoryFileSystem&, const std::vector<std::string>&, std::string&, std::string&) { return 0; });
    ASSERT_TRUE(changeDirectory("/w"));
    EXPECT_EQ(runCommand("ppc <nul >o r.pr", RunOptions{"e", {}, "t"}), 0);
    EXPECT_EQ(seen, std::vector<std::string>{"r.pr"});
    EXPECT_EQ(memory.contents("/w/t/o"), "printed") << "the line's names are seen from its directory";
    EXPECT_EQ(memory.contents("/w/e"), "complained") << "the error file is seen from here";
    EXPECT_EQ(memory.currentDirectory(), "/w");
    EXPECT_EQ(runCommand("ppc t\\r.pr"), 127) << "no ppc here";
    EXPECT_EQ(runCommand("t\\ppc t\\r.pr"), 0);
    EXPECT_EQ(runCommand("t\\off"), 127) << "not executable";
    memory.addFile("/w/crobots", "", 0755);
    EXPECT_EQ(runCommand("crobots"), 127) << "no stand-in for it";
    // Had ppc been started it would have returned 3, as /w holds no r.pr. 127 shows that the
    // missing input file stopped it before that.
    EXPECT_EQ(runCommand("t\\ppc <missing r.pr"), 127);
}

}  // namespace
