#pragma once

#include <array>
#include <string>
#include <string_view>

#include "primitives/file_system.hpp"
#include "primitives/text_file.hpp"

namespace vandrel {

inline constexpr std::string_view kSceneFile = "MORVETH.RIP";

// The six lines of the default RIPscrip scene, naming the program and the BBS.
std::array<std::string, 6> defaultRipScene(std::string_view bbsName);

// Puts the scene of "MORVETH.RIP" (of two bytes or more) or the default scene in front of the
// bulletin's text, which is written whole but not yet in place, and puts both in the bulletin's
// place. Failures with the scene file go to the trap; combining reports nothing, and is false
// when the combined text cannot be made whole: then the text is still to be put in place.
bool prependRipScene(FileSystem& fileSystem, const std::string& bulletinName,
                     std::string_view bbsName, TextWriter& text);

}  // namespace vandrel
