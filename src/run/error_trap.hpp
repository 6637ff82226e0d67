#pragma once

#include <exception>
#include <string>
#include <type_traits>

#include "primitives/failure.hpp"
#include "run/run_state.hpp"

namespace vandrel {

// Whether the run goes on after a step.
enum class Next { GoOn, Stop };

// "Error  53  occurred at hh:mm:ss on mm-dd-yyyy!!", with a fresh reading of the clock.
std::string errorLine(FailureNumber number, Clock& clock);

// The error trap: takes the route of the zone for the failure being handled, and says whether
// the run goes on.
Next trapFailure(Run& run, TrapZone zone, std::exception_ptr failure);

// Runs one step, which returns Next or, when it never ends the run by itself, nothing. A failure
// goes to the error trap, whose route decides whether the run goes on; run.trapped records it.
template <typename Step>
Next runStep(Run& run, TrapZone zone, Step&& step) {
  try {
    if constexpr (std::is_void_v<decltype(step())>) {
      step();
      return Next::GoOn;
    } else {
      return step();
    }
  } catch (...) {
    return trapFailure(run, zone, std::current_exception());
  }
}

}  // namespace vandrel
