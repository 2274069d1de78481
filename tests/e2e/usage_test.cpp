// The usage screens end-to-end: a command file that cannot be opened.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/e2e.h"

using namespace e2e;

// The temp directory holds no file, so no command file can be opened whatever name is given; "?"
// is simply the name that the error line itself suggests typing.
TEST(Usage, QuietPrintsOneLineAndExits255) {
    TempDir dir;
    RunResult r = tornix(dir.path(), {"-q", "?"});
    EXPECT_EQ(r.exitCode, 255);
    // Equality on the whole output, not a search: under -q a banner, a usage screen or a key
    // prompt printed beside this line would fail the test.
    EXPECT_EQ(r.out, "Errore - digitare tornix ? per ottenere l'aiuto\n");
    // A start that fails this early must leave nothing behind, neither a WorkDir nor an output
    // file.
    EXPECT_TRUE(listTree(dir.path()).empty());
}

TEST(Usage, TwoScreensWaitForTwoKeys) {
    TempDir dir;
    RunResult r = tornix(dir.path(), {"nessuno"}, {.input = "abc"});
    EXPECT_EQ(r.exitCode, 255);
    // One line is sought from each screen. The second belongs to the text after the first key
    // prompt, so finding it shows that the program got past that wait.
    EXPECT_NE(r.out.find("Uso: tornix [switches] [file di comando[.rob]]\n"), std::string::npos);
    EXPECT_NE(r.out.find("robot del torneo (max 24, comprensivi di path)\n"), std::string::npos);
    EXPECT_TRUE(listTree(dir.path()).empty());
}

// Both screens line by line, after the tournament's opening lines; each of
// the three keys is taken in turn (the banner's, then one per screen).
TEST(Usage, ScreensShowEverySwitchAndOption) {
    TempDir dir;
    // Compared byte for byte, trailing blanks included (as after "match" in the -m line), so a
    // change to the usage text must be repeated here.
    const std::string screens =
        "\nInizio un nuovo torneo\n\n"
        "\n\n\nDurante il torneo:\nS: salva la situazione\nQ: abbandona il torneo"
        "\nAltro tasto: aggiorna la classifica\n"
        "Uso: tornix [switches] [file di comando[.rob]]\n"
        "     tornix save|quit|agg [nometorneo]\n"
        "Per default il file di comando e' torneo.rob\n\n"
        "Switches:\n\n"
        "-d=x  : files di output del tipo x.est\n"
        "-r=x.r: aggiunge x.r come primo robot\n"
        "-f    : attiva modalita' Face2Face\n"
        "-a[=x]: esegue il torneo F2F e poi il 4vs4 (F2F con x ripetizioni per incontro)\n"
        "-m=x  : x incontri per match \n"
        "-t    : crea il file di log  \n"
        "\"-c=x\": esegue il prog. esterno di conteggio (p.es. \"-c=puntex torneo /a\")\n"
        "-q    : modalita' 'QUIET' per i batch\n"
        "-w=x  : premio per vittoria (default=3)\n"
        "-p=x  : premio per pareggio (default=0)\n"
        "-l=x  : penalita' per sconfitta (default=1)\n"
        "-s=x  : scelta del valore: pool (default) o bayes\n"
        "-j[=x]: x partite alla volta, da 1 a 64 (default=1; -j: una per processore)\n"
        "-x[=c]: si ferma quando il migliore e' noto al c % (80-99.9, default=95)\n"
        "-e=P  : basta un valore entro P punti dal migliore (0-20, default=0)\n"
        "\nQuesti switches hanno la priorita' su quelli inseriti nel file di comando\n"
        "\n Premi un tasto\n"
        "\nIl file di comando deve contenere:\nnumero robot\nnumero incontri\n"
        "robot del torneo (max 24, comprensivi di path)\n\n"
        "Opzioni da inserire dopo l'ultimo robot, obbligatoriamente senza spazi:\n\n"
        "M=n  per avere l'aggiornamento della situazione ogni n partite (default 100)\n"
        "D=fileoutput\n     per avere l'aggiornamento su un file diverso dal default (.sco)\n"
        "T    per conservare il log completo degli incontri (.log)\n"
        "C=progconteggio (da usare in congiunzione all'opzione T - creazione log)\n"
        "     per usare un programma esterno per l'analisi\n"
        "\nIl primo robot del file di comando, o quello inserito tramite switch -r \n"
        "DEVE essere quello da testare\n"
        "\n Premi un tasto\n";

    RunResult r = tornix(dir.path(), {}, {.input = "abc"});

    EXPECT_EQ(r.exitCode, 255);
    // Must be an ASSERT: the sizes are unsigned, so with an output of 10 bytes the subtraction
    // below would wrap to a huge position and substr would throw instead of reporting a mismatch.
    ASSERT_GE(r.out.size(), screens.size());
    // Only the tail is compared: whatever the banner prints before it is left open, but nothing
    // may follow the last key prompt.
    EXPECT_EQ(r.out.substr(r.out.size() - screens.size()), screens);
    EXPECT_TRUE(listTree(dir.path()).empty());
}

// The default command file is torneo.rob; a WorkDir of that name, perhaps of
// a tournament running now, is left as it is.
TEST(Usage, MissingDefaultCommandFileLeavesAWorkDirAlone) {
    TempDir dir;
    // The pool file is there and torneo.rob is not, so the missing command file is what stops the
    // run.
    writeFile(dir / "torneo.mem", "40\n");
    std::filesystem::create_directory(dir / "torneo");
    // A file inside the WorkDir makes a deletion and re-creation of the directory visible, which
    // an empty one would hide.
    writeFile(dir / "torneo/crobots.exe", "staged by another tournament\n");
    auto before = snapshot(dir.path());

    RunResult r = tornix(dir.path(), {"-q"});

    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.out, "Errore - digitare tornix ? per ottenere l'aiuto\n");
    EXPECT_EQ(snapshot(dir.path()), before);
    // Spells out the expected names as well, so the check does not rest on comparing two snapshots
    // alone.
    EXPECT_EQ(listTree(dir.path()), (std::vector<std::string>{"torneo.mem", "torneo/", "torneo/crobots.exe"}));
}
