#pragma once

#include <functional>
#include <optional>
#include <string>
#include <type_traits>

#include "primitives/failure.hpp"
#include "run/run_state.hpp"

namespace vandrel {

// Whether the run goes on after a step.
enum class Next { GoOn, Stop };

// "Error  53  occurred at hh:mm:ss on mm-dd-yyyy!!", with a fresh reading of the clock.
std::string errorLine(FailureNumber number, Clock& clock);

// Runs one step of the given zone. A failure goes to the error trap, whose route decides
// whether the run goes on; failure, when given, receives the failure number then.
Next runTrappedStep(Run& run, TrapZone zone, const std::function<Next()>& step,
                    std::optional<FailureNumber>* failure);

// The same for a step that returns Next, or nothing when it never ends the run by itself.
template <typename Step>
Next runStep(Run& run, TrapZone zone, Step&& step,
             std::optional<FailureNumber>* failure = nullptr) {
  return runTrappedStep(
      run, zone,
      [&step]() -> Next {
        if constexpr (std::is_void_v<decltype(step())>) {
          step();
          return Next::GoOn;
        } else {
          return step();
        }
      },
      failure);
}

}  // namespace vandrel
