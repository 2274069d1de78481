// Preloading: which programs can take a library, where our own library is
// found, and the environment entries that load it.
#include "platform/preload.h"
#include "platform/preload_posix.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "support/e2e.h"

namespace {

// Checks the decisions made before a library is preloaded: whether a program is statically linked,
// where the library lies, and which environment entries load it. Scripts, text, cut-off headers,
// empty files and missing paths must all count as not static. The environment test changes
// LD_PRELOAD of the test process itself and puts it back at the end.
TEST(PreloadTest, OnlyAStaticProgramRefusesAPreload) {
    e2e::TempDir dir;
    e2e::writeFile(dir / "script", "#!/bin/sh\nexec crobots \"$@\"\n");
    e2e::writeFile(dir / "text", "not a program at all, but long enough to hold an ELF header or two\n");
    // Seven bytes that start like an ELF file but end inside its header. The literal is split
    // because E is a hex digit and would be taken into the \x7f escape.
    e2e::writeFile(dir / "short", "\x7f" "ELF\x02\x01\x01");
    e2e::writeFile(dir / "empty", "");
    struct Case {
        std::string path;
        bool isStatic;
    };
    std::vector<Case> cases = {
        {CROBOTS_BIN, false},  {TORNIX_BIN, false},    {dir / "script", false}, {dir / "text", false},
        {dir / "short", false}, {dir / "empty", false}, {dir / "missing", false},
    };
    if (*CROBOTS_STATIC_BIN != '\0') cases.push_back({CROBOTS_STATIC_BIN, true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(isStaticProgram(c.path), c.isStatic);
    }
    // The skip comes after the loop, so the other cases are checked even without a static program.
    if (*CROBOTS_STATIC_BIN == '\0') GTEST_SKIP() << "no static copy of the game was built";
}

// The test program's own directory stands for the executable's.
TEST(PreloadTest, LibraryIsLookedForBesideTheExecutable) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    // readlink writes no terminating null, so the length has to come from its result.
    const std::string exe(self, static_cast<std::size_t>(n));
    const std::string name = exe.substr(exe.rfind('/') + 1);
    EXPECT_EQ(findOwnLibrary(name), std::optional<std::string>(exe));
    EXPECT_EQ(findOwnLibrary("libtornix_no_such_library.so"), std::nullopt);
}

TEST(PreloadTest, UsersOwnPreloadStaysAfterOurs) {
    const char* before = std::getenv("LD_PRELOAD");
    // The value is copied because setenv and unsetenv may invalidate the pointer getenv returned.
    // The pointer itself is later compared with null only, to tell an unset variable from an empty
    // one.
    const std::string saved = before ? before : "";
    unsetenv("LD_PRELOAD");
    EXPECT_EQ(preloadEnvironment("/x/lib.so", "TORNIX_CLOCK_OFFSET=4"),
              (std::vector<std::string>{"LD_PRELOAD=/x/lib.so", "TORNIX_CLOCK_OFFSET=4"}));
    setenv("LD_PRELOAD", "/user/their.so", 1);
    EXPECT_EQ(preloadEnvironment("/x/lib.so", "TORNIX_CLOCK_OFFSET=4"),
              (std::vector<std::string>{"LD_PRELOAD=/x/lib.so:/user/their.so", "TORNIX_CLOCK_OFFSET=4"}));
    if (before) setenv("LD_PRELOAD", saved.c_str(), 1);
    else unsetenv("LD_PRELOAD");
}

}  // namespace
