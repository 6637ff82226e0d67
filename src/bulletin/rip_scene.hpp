#pragma once

#include <array>
#include <string>
#include <string_view>

#include "primitives/file_system.hpp"

namespace vandrel {

inline constexpr std::string_view kSceneFile = "MORVETH.RIP";

// The six lines of the default RIPscrip scene, naming the program and the BBS.
std::array<std::string, 6> defaultRipScene(std::string_view bbsName);

// Puts the scene of "MORVETH.RIP" (of two bytes or more) or the default scene in front of the
// closed bulletin. Failures with the scene file go to the trap; combining reports nothing, and
// the bulletin keeps its text when the combined text cannot be made whole.
void prependRipScene(FileSystem& fileSystem, const std::string& bulletinName,
                     std::string_view bbsName);

}  // namespace vandrel
