// Names outside ASCII: a command file named "provà.rob" on the command line
// and a robot "provà.pr" named in it in code page 1252, as a Windows editor
// writes it. On Windows the command line arrives as UTF-16 whatever the
// system's code page, and a name in a file is read as UTF-8 when it is valid
// UTF-8, else in the system's code page; on Linux names are bytes, and the
// same bytes play. A name outside the system's code page comes whole on the
// command line too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/e2e.h"
#include "support/e2e_fixtures.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

const std::string utf8Prova = "prov\xC3\xA0";    // provà in UTF-8
const std::string cp1252Prova = "prov\xE0";      // provà in code page 1252

// The file `name` has on disk: on Windows the UTF-8 name's characters, on
// Linux the bytes given.
fs::path onDisk(const TempDir& dir, const std::string& name) {
#ifdef _WIN32
    return fs::u8path(dir.path()) / fs::u8path(name);
#else
    return fs::path(dir.path()) / name;
#endif
}

void writeAt(const fs::path& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
    ASSERT_TRUE(f.good()) << path.string();
}

TEST(CodePages, NameOnTheCommandLineAndRobotInTheCommandFileInCodePage1252Play) {
    TempDir dir;
    layOutRobots(dir, 2);
#ifdef _WIN32
    const std::string commandFile = utf8Prova;  // the test starts tornix with a UTF-16 command line
    const std::string robotOnDisk = utf8Prova + ".pr";
#else
    const std::string commandFile = cp1252Prova;
    const std::string robotOnDisk = cp1252Prova + ".pr";
#endif
    writeAt(onDisk(dir, robotOnDisk), "/* strength: mem */\n");
    writeAt(onDisk(dir, commandFile + ".rob"), "3\n2\n" + cp1252Prova + ".pr\na.r\nb.r\n");
    writeAt(onDisk(dir, commandFile + ".mem"), "40 41\n");
    RunResult r = tornix(dir.path(), {"-q", "-f", commandFile + ".rob"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(fs::exists(onDisk(dir, commandFile + ".sco")));
    EXPECT_FALSE(fs::exists(onDisk(dir, commandFile)));
}

#ifdef _WIN32
// A name outside the system's code page (Greek) reaches Tornix whole: the
// files of -d are named as it was typed.
TEST(CodePages, NameOutsideTheSystemsCodePageOnTheCommandLineNamesTheReport) {
    TempDir dir;
    layOutTournament(dir, 2, 2, "40\n");
    const std::string greek = "\xCE\xB4\xCE\xBF\xCE\xBA\xCE\xB9\xCE\xBC\xCE\xAE";  // δοκιμή
    writeAt(onDisk(dir, greek + ".mem"), "40\n");
    RunResult r = tornix(dir.path(), {"-q", "-f", "-d=" + greek});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(fs::exists(onDisk(dir, greek + ".sco")));
}
#endif

}  // namespace
