#pragma once

#include <exception>
#include <string>
#include <type_traits>

#include "failure/failure.hpp"
#include "run/run_state.hpp"

namespace vandrel {

// What the run does after a step: go on; go on without what the step was doing, which the trap
// has given up (a history that cannot be read); or stop.
enum class Next { GoOn, GivenUp, Stop };

// What a step works on, as the route of its zone names it.
struct TrapSubject {
  History* history = nullptr;  // HistoryMissing: the history being read
  std::string bulletin;        // BadFileName: the bulletin being written
};

// The error trap: takes the route of the zone for the failure being handled, and says how the
// run goes on.
Next trapFailure(Run& run, TrapZone zone, const TrapSubject& subject, std::exception_ptr failure);

// Runs one step, which returns Next or, when it never ends the run by itself, nothing. A failure
// goes to the error trap, whose answer is the step's; run.trapped records it for those who
// watch the run.
template <typename Step>
Next runStep(Run& run, TrapZone zone, Step&& step, const TrapSubject& subject = {}) {
  try {
    if constexpr (std::is_void_v<decltype(step())>) {
      step();
      return Next::GoOn;
    } else {
      return step();
    }
  } catch (...) {
    return trapFailure(run, zone, subject, std::current_exception());
  }
}

}  // namespace vandrel
