#include "history/caller.hpp"

#include "primitives/text.hpp"

namespace vandrel {

CallerRecord readCallerRecord(FileSystem& fileSystem, OpenFiles& files) {
  files.dropFile.emplace(fileSystem.openForReading(std::string(kDropFileName)));
  CallerRecord caller = readCallerLines(*files.dropFile);
  closeAllFiles(files);
  return caller;
}

CallerRecord readCallerLines(TextReader& dropFile) {
  CallerRecord caller;
  for (int line = 1; line <= 15; ++line) {
    // A view into the reader's buffer, which the reader wipes: the password of line 14 is never
    // copied anywhere.
    std::string_view text = dropFile.nextLine();
    switch (line) {
      case 4:
        caller.node = text;
        break;
      case 10:
        caller.userName = text;
        break;
      case 11:
        caller.callingFrom = text;
        break;
      case 15:
        caller.securityLevel = text;
        break;
      default:
        break;  // read past and dropped
    }
  }
  return caller;
}

std::optional<std::string_view> checkCallerFilters(const CallerRecord& caller,
                                                   const Configuration& config) {
  if (trimSpaces(caller.userName).empty()) return kNoNameReason;
  std::string name = upperAscii(caller.userName);
  for (int k = 1; k <= config.excludeCount; ++k) {
    if (name == upperAscii(config.excludeNames[static_cast<std::size_t>(k)])) {
      return kExcludedReason;
    }
  }
  double level = parseNumber(caller.securityLevel);
  for (int j = 1; j <= config.bypassCount; ++j) {
    if (parseNumber(config.bypassLevels[static_cast<std::size_t>(j)]) == level) {
      return kBypassedReason;
    }
  }
  return std::nullopt;
}

}  // namespace vandrel
