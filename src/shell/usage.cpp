// The two usage screens; nothing is created or deleted on this path, since a
// tournament of the same name may be running from this directory.
#include "shell/usage.h"

#include "platform/console.h"
#include "platform/program_end.h"
#include "shell/switch_table.h"
#include "state/tournament_state.h"

namespace {

void showSwitchScreen() {
    clearScreen();
    screenPrint("Uso: tornix [switches] [file di comando[.rob]]\n");
    screenPrint("     tornix save|quit|agg [nometorneo]\n");
    screenPrint("Per default il file di comando e' torneo.rob\n\n");
    screenPrint("Switches:\n\n");
    // Each usageLine is itself the format string, so a literal percent sign in it must be doubled;
    // a line without a conversion ignores the extra maxLanes.
    for (const SwitchRule& rule : switchRules())
        if (rule.usageLine != nullptr) screenPrint(rule.usageLine, maxLanes);
    screenPrint("\nQuesti switches hanno la priorita' su quelli inseriti nel file di comando\n");
    screenPrint("\n Premi un tasto\n");
}

void showCommandFileScreen() {
    clearScreen();
    // Prints 24, not the 25 rows of the robot table, since the extra row is for the -r robot.
    screenPrint("\nIl file di comando deve contenere:\nnumero robot\nnumero incontri\nrobot del torneo (max %d, comprensivi di path)\n\n", robotsFromFile);
    screenPrint("Opzioni da inserire dopo l'ultimo robot, obbligatoriamente senza spazi:\n\n");
    screenPrint("M=n  per avere l'aggiornamento della situazione ogni n partite (default 100)\n");
    screenPrint("D=fileoutput\n     per avere l'aggiornamento su un file diverso dal default (.sco)\n");
    screenPrint("T    per conservare il log completo degli incontri (.log)\n");
    screenPrint("C=progconteggio (da usare in congiunzione all'opzione T - creazione log)\n     per usare un programma esterno per l'analisi\n");
    screenPrint("\nIl primo robot del file di comando, o quello inserito tramite switch -r \nDEVE essere quello da testare\n");
    screenPrint("\n Premi un tasto\n");
}

}  // namespace

void showUsage() {
    // Quiet ends here because the screens wait for two keys, which would hold up an unattended
    // run.
    if (state.quiet) {
        screenPrint("Errore - digitare tornix ? per ottenere l'aiuto\n");
        endProgram(255);
    }
    showUsageScreens();
    endProgram(255);
}

void showUsageScreens() {
    showSwitchScreen();
    // The next screen clears the terminal first, so without this wait the switches would vanish
    // unread.
    readKey();
    showCommandFileScreen();
    readKey();
}

// Must not return: readSwitch calls it for a rule whose read is nullptr and would then call
// through that pointer. It runs as soon as the switch is met, so later arguments are not read.
void showHelp() {
    showUsageScreens();
    endProgram(0);
}
