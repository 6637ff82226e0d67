#pragma once

#include "run/run_state.hpp"

namespace vandrel {

// Writes every configured bulletin from the working copies, in configuration order, and ends
// the run: through the commit after the last one, the unchanged exit for a repeat caller, or
// the error trap. Each step keeps the trap zone of its own.
void writeBulletins(Run& run);

}  // namespace vandrel
