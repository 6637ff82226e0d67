// A drop file of any bytes, in the format its first byte chooses, through the intake, the filters,
// the history entries and a bulletin whose working copy is the same bytes after the new entry.
#include <cstdint>
#include <iterator>
#include <string>

#include "bulletin/bulletin_writer.hpp"
#include "config/drop_file_formats.hpp"
#include "config/list_values.hpp"
#include "failure/failure.hpp"
#include "history/drop_file.hpp"
#include "history/entries.hpp"
#include "history/history_files.hpp"
#include "support/memory_files.hpp"

namespace {

// Every reading is the same moment, so an input gives the same entries and bulletin on each
// replay.
struct StillClock : vandrel::Clock {
  vandrel::LocalTime now() override { return {2026, 3, 7, 23, 59, 59, 500000}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vandrel;
  // Built on the first call and kept for later ones; callerName is set anew for each input below,
  // so the last input's choice does not linger.
  static auto config = [] {
    auto made = std::make_unique<Configuration>();
    parseExclude("SYSOP, GUEST", *made);
    parseBypass("10,&H20,1E2", *made);
    parseOutputFile("B.TXT /@CODE /NODE /@CLS /@PAUSE", *made);
    return made;
  }();
  if (size == 0) return 0;
  // The remainder keeps every first byte inside the table.
  const DropFileFormat& format = kDropFileFormats[data[0] % std::size(kDropFileFormats)];
  std::string name(format.name);
  if (std::size_t mark = name.find('?'); mark != std::string::npos) name[mark] = 'b';
  // The top bit picks the name: 0x85 gives Handle, 0x05 gives Real.
  config->callerName = (data[0] & 0x80) != 0 ? CallerName::Handle : CallerName::Real;
  // The choosing byte is no part of the file: the drop file, and the working copy below, start at
  // the second.
  ++data;
  --size;
  StillClock clock;
  HistoryEntries entries;
  try {
    TextReader drop(std::make_unique<testing::BytesFile>(
        std::string(reinterpret_cast<const char*>(data), size)));
    CallerRecord caller = readCallerLines(drop, DropFile{name, &format}, *config);
    checkCallerFilters(caller, *config);
    entries = formatHistoryEntries(caller, clock);
  } catch (const Failure& failure) {
    // Too few lines, or a name or node too long for its column.
    if (failure.number != FailureNumber::ReadPastEnd &&
        failure.number != FailureNumber::BadArgument) {
      __builtin_trap();
    }
    return 0;
  }
  if (entries.of(HistoryPair::Plain).size() < 43 || entries.of(HistoryPair::Node).size() < 50) {
    __builtin_trap();
  }
  // A copy, so that setting nodeFlag leaves the kept configuration as it was.
  OutputFileEntry entry = config->outputFiles.front();
  for (bool node : {false, true}) {
    entry.nodeFlag = node;
    TextReader copy(std::make_unique<testing::BytesFile>(
        std::string(reinterpret_cast<const char*>(data), size)));
    std::string firstLine, secondLine;
    // An empty file has no line to compare, so both lines stay empty.
    if (!copy.atEndOfFile()) {
      isRepeatCaller(copy, entries.of(pairFor(node)), firstLine, secondLine);
    }
    std::string written;
    TextWriter bulletin(std::make_unique<testing::KeptFile>(written));
    CallerLines callers{firstLine, secondLine, copy};
    LocalTime now = clock.now();
    // Outside the try block: a Failure thrown here is not caught and ends the run.
    writeBulletin(bulletin, BulletinInput{entry, "Fuzz", callers, now});
    bulletin.close();
  }
  return 0;
}
