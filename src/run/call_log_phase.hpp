#pragma once

#include <optional>

#include "history/call_log.hpp"
#include "run/error_trap.hpp"
#include "run/run_state.hpp"

// The call log in a run: whether it is kept, read before the bulletins for their callers' own
// letters and counts, and the run's call added to it once the call is recorded or found a repeat.
namespace vandrel {

// Whether a run keeps the call log: CALLLOG= says so, or, without it, a bulletin needs one (a web
// page, a feed, or a template that shows a field the log gives).
bool keepsCallLog(FileSystem& fileSystem, const Configuration& config);

// The call log in the board's folder as read now, with as many recorded calls at hand as the
// histories keep; an empty one where there is none yet.
CallLog readCallLogOf(FileSystem& fileSystem, const BoardFiles& board, const Configuration& config,
                      const LocalTime& now);

// Reads the call log for the bulletins and counts the run's own call in. A log that cannot be read
// is shown and logged, and the bulletins are made without it.
Next readCallLogPhase(Run& run);

// Appends the run's call to the log, recorded or a repeat, and prunes the log to its bound when
// enough is past it; a failure is shown and logged and the run goes on. False where the call was
// to be logged and is not.
bool logTheCall(Run& run, CallKind kind);

}  // namespace vandrel
