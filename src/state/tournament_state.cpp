// The definition of the one tournament record.
#include "state/tournament_state.h"

TournamentState state;
