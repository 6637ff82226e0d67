#pragma once

#include <string>
#include <string_view>

#include "run/run_state.hpp"

// What a run leaves where the sysop looks, since nobody may watch its screen: lines in the error
// log KELVORIN.ERR, and one line in the system's own log when it ends.
namespace vandrel {

// "Error  53  occurred at hh:mm:ss on mm-dd-yyyy!!", with a fresh reading of the clock.
std::string errorLine(FailureNumber number, Clock& clock);

// Appends the error line of the failure and, indented below it, what failed and why, in one write:
// to the log beside the histories, or, where that cannot be written (a share gone away), to the
// log of the run's own folder. Fails with the own folder's failure when neither takes it.
void logFailure(Run& run, const Failure& failure);

// Appends the line of a route that stops the run before anything is written ("Stopped at ...:
// Unknown Line: ..."), what stopped it indented below (UTF-8), as logFailure does: in the run's
// own folder until the configuration names another.
void logStop(Run& run, std::string_view what, std::string_view detail);

// The run stops, before it writes anything, on what its screen said (UTF-8): its outcome, and
// the stop logged with what stopped it. A missing drop file is a failure of its own, as a check
// calls it; the rest are stops.
void stopRun(Run& run, std::string_view what, std::string_view detail,
             Outcome::Kind kind = Outcome::Kind::Stopped);

// Appends a note about the configuration that a run reads on past (UTF-8), and writes it to the
// system log too.
void logNote(Run& run, std::string_view note);

// Whether the system log takes the run's lines: the configuration has not turned it off and the
// system has one to take them.
bool systemLogTakes(Run& run);

// Writes the line of the run's end to the system log: the node and the caller, the outcome, the
// configuration.
void logOutcome(Run& run);

}  // namespace vandrel
