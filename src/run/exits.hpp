#pragma once

#include <string_view>

#include "run/run_state.hpp"

namespace vandrel {

// The unchanged exit: shows the reason centred on row 16 and gives up the working copies; the
// history files and bulletins stay as they are. why says what the screen does not (the history a
// repeat caller repeats).
void exitUnchanged(Run& run, std::string_view reason, std::string why = {});

// The normal end: the last bulletin's status line turns white, the working copies take the place
// of the history files, then "All done!".
void commitRun(Run& run, std::string_view writingStatus);

// Finishes the commit an earlier run left unfinished (killed among its renames, or failing at
// one): the renames its record names whose new content is still there are made, and the record
// goes. Called under the board's lock, before anything is read.
void finishEarlierCommit(Run& run);

// Waits one second; a key press ends the wait at once.
void pauseBeforeExit(Run& run);

// Closes every open file, makes what the run changed durable in its folders and gives up the
// lock: the close-up of every way out of the run.
void closeUp(Run& run);

// Closes up and gives the terminal back its own colours.
void endRun(Run& run);

}  // namespace vandrel
