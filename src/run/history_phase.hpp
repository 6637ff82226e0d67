#pragma once

#include "run/error_trap.hpp"
#include "run/run_state.hpp"

namespace vandrel {

// Builds both working copies: the new entries first, then the previous entries of each history
// file up to numKeep lines. A history file that is not there counts as empty; one that is there
// but cannot be read is reported, and it and its bulletins keep what they hold. Stop when the
// run ended on the way.
Next buildWorkingCopies(Run& run);

}  // namespace vandrel
