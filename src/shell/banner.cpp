// Banner texts. The title comes from the record; the maker's lines are ours.
#include "shell/banner.h"

#include "platform/console.h"
#include "state/tournament_state.h"

namespace {
// Both screens draw on these fixed texts and add the title from the shared state. Each text ends
// with its own line break, so further breaks in a print format give empty lines.
const char* const creditLine = "Gestore di tornei per la taratura dei robot\n";
const char* const contactLines = "Autori: la squadra di Tornix\nSegnalazioni: vedere il file README del programma\n";
const char* const webLines = "Documentazione: README.md e tools/README.md\nManuale: man tornix\n";
const char* const thanksLines = "Grazie a chi ha scritto CROBOTS\nGrazie a chi collauda i robot nei tornei\n";
}  // namespace

void showFirstBanner() {
    screenPrint("\n\n\n\n\nCROBOTS %s\n", state.programTitle.c_str());
    screenPrint("%s", creditLine);
    screenPrint("%s\n\n\n", contactLines);
    screenPrint("%s\n\n\n", webLines);
}

void showSecondScreen() {
    clearScreen();
    screenPrint("CROBOTS %s\n", state.programTitle.c_str());
    screenPrint("%s", creditLine);
    screenPrint("%s", contactLines);
    screenPrint("%s\n\n\n", webLines);
    screenPrint("%s\n\n", thanksLines);
    screenPrint("\n\nDedicato a tutti gli amanti di Crobots\n\n");
    // Start-up sets faceToFace for -a too, before this call. The chosen text is itself the format,
    // so a percent sign in it must be doubled.
    screenPrint(state.faceToFace ? "\n\nModalita' Face2Face" : "\n\n");
    screenPrint("\n\n Premi un tasto\n");
    // Blocks until a key comes; start-up skips this screen under -q.
    readKey();
    clearScreen();
}
