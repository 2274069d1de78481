// The usage screens end-to-end: a command file that cannot be opened.
#include <gtest/gtest.h>

#include "support/e2e.h"

using namespace e2e;

TEST(Usage, QuietPrintsOneLineAndExits255) {
    TempDir dir;
    RunResult r = tornix(dir.path(), {"-q", "?"});
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.out, "Errore - digitare tornix ? per ottenere l'aiuto\n");
    EXPECT_TRUE(listTree(dir.path()).empty());
}

TEST(Usage, TwoScreensWaitForTwoKeys) {
    TempDir dir;
    RunResult r = tornix(dir.path(), {"nessuno"}, {.input = "abc"});
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_NE(r.out.find("Uso: tornix [switches] [file di comando[.rob]]\n"), std::string::npos);
    EXPECT_NE(r.out.find("robot del torneo (max 24, comprensivi di path)\n"), std::string::npos);
    EXPECT_TRUE(listTree(dir.path()).empty());
}
