#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/configuration.hpp"
#include "console/screen_bytes.hpp"
#include "files/file_system.hpp"
#include "platform/clock.hpp"

// --show=BULLETIN: one bulletin as a rebuild would make it now, made by the run tried dry and
// written nowhere but to standard output.
namespace vandrel {

struct ShownBulletin {
  std::string bytes;                     // the bulletin's own bytes
  std::optional<OutputFileEntry> entry;  // the OUTFILE= line that makes it
  std::string problem;                   // why there is none: no such bulletin, or the run's end
};

ShownBulletin showBulletin(FileSystem& fileSystem, Clock& clock, std::string_view commandTail,
                           const std::string& bulletin);

// The bulletin as a terminal shows it, the way the board shows it to a caller: the colour codes of
// its language as the terminal's ANSI colours (ANSI as it is), its clear-screen code a clear
// screen and its pause nothing, and its characters in the bytes the terminal reads. A page or a
// feed is its UTF-8 text; RIP commands are text.
std::string terminalView(std::string_view bulletin, const OutputFileEntry& entry,
                         ScreenBytes bytes);

}  // namespace vandrel
