#include "history/drop_file.hpp"

#include <string>

#include "primitives/cp437.hpp"

namespace vandrel {

namespace {

// The lines of DOOR.SYS that hold the caller, by their number; the others are read past.
struct DropFileLine {
  int number;
  std::string CallerRecord::*field;
};

constexpr DropFileLine kDoorSysLines[] = {
    {4, &CallerRecord::node},
    {10, &CallerRecord::userName},
    {11, &CallerRecord::callingFrom},
    {15, &CallerRecord::securityLevel},
};

constexpr int kDoorSysLastLine = 15;

}  // namespace

CallerRecord readDropFile(FileSystem& fileSystem) {
  TextReader dropFile(fileSystem.openForReading(std::string(kDropFileName)));
  return readCallerLines(dropFile);
}

CallerRecord readCallerLines(TextReader& dropFile) {
  CallerRecord caller;
  for (int number = 1; number <= kDoorSysLastLine; ++number) {
    // A view into the reader's buffer, which the reader wipes: the password of line 14 is never
    // copied anywhere.
    std::string_view text = dropFile.nextLine();
    for (const DropFileLine& line : kDoorSysLines) {
      // A board on Linux may write the drop file in UTF-8.
      if (line.number == number) caller.*line.field = toCp437(text);
    }
  }
  return caller;
}

}  // namespace vandrel
