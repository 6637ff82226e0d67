#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "files/file_system.hpp"
#include "files/text_file.hpp"

namespace vandrel {

inline constexpr std::string_view kSceneFile = "MORVETH.RIP";

// The six lines of the default RIPscrip scene, naming the program and the BBS; bbsName is the
// name as the bulletin's language carries it, which the scene writes as RIPscrip text.
std::array<std::string, 6> defaultRipScene(std::string_view bbsName);

// A text as a RIPscrip text parameter writes it: a backslash before each "!", "|" and "\", which
// would otherwise begin a command, end one, or carry it on to the next line.
std::string ripText(std::string_view text);

// Whether a line of a bulletin behind a RIP scene would begin a RIPscrip command, as a line that
// begins with "!" does; such a line from outside gets a blank in front.
bool beginsRipCommand(std::string_view line);

// Writes a caller's line of a plain bulletin behind a RIP scene, with CR LF: a blank in front
// where it would begin a RIPscrip command.
void writeGuardedLine(TextWriter& out, std::string_view line);
// The same for a run of whole lines, each with its CR LF.
void writeGuardedLines(TextWriter& out, std::string_view lines);

// The scene in front of a RIP bulletin: the sysop's own "MORVETH.RIP" (two bytes or more), or,
// without one, the default scene.
struct RipScene {
  std::optional<std::array<std::string, 6>> defaultLines;  // nothing for the sysop's own scene
  // The sysop's own scene, held open since it was looked at, and the bytes that told it is one:
  // what is copied is what was looked at.
  std::shared_ptr<ReadableFile> own = {};
  std::string start = {};
};

// Looks at "MORVETH.RIP", a file that steers the run: one too short to be a scene is deleted,
// and the default scene stands in for it. Failures with the scene file go to the trap.
RipScene ripSceneFor(FileSystem& fileSystem, std::string_view bbsName);

// Writes the scene at the start of the bulletin, up to a Ctrl-Z of the sysop's scene, so that a
// scene saved by a DOS editor does not hide the bulletin. It shows and reports nothing: false,
// with the bulletin started again from nothing, when the scene cannot be written whole; then the
// bulletin gets its text alone.
bool writeRipScene(const RipScene& scene, TextWriter& bulletin);

}  // namespace vandrel
