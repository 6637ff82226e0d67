#pragma once

#include <string>
#include <string_view>

#include "run/run_state.hpp"

namespace vandrel {

inline constexpr std::string_view kDefaultConfigFile = "KELVORIN.CFG";

// The configuration file's name from the command tail: upper-cased a to z, spaces trimmed at
// both ends, the default when nothing is left.
std::string configFileNameFrom(std::string_view commandTail);

// The whole run, from the command tail to its exit; it always returns.
void runProgram(const Platform& platform, std::string_view commandTail);

}  // namespace vandrel
