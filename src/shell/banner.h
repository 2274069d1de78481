// The program's banners: the first one of every start (and of a remote
// command), and the second screen that waits for a key.
#pragma once

// Five line breaks, the title line, the credit line, the two contact lines
// and the two web lines, each pair followed by three empty lines.
void showFirstBanner();
// The cleared screen with title, credits, thanks and the dedication; waits
// for a key and clears the screen again.
void showSecondScreen();
