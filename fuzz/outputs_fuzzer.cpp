// Any BBS name and any history lines through every output: no board's code formed from the text
// in an ANSI, pipe or Ctrl-A bulletin, no element or attribute from it in a web page, and a feed
// that is always valid JSON. The first line is the BBS name, the rest the working copy.
#include <cstdint>
#include <string>

#include "bulletin/bulletin_writer.hpp"
#include "support/code_checks.hpp"
#include "support/memory_files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vandrel;
  std::string input(reinterpret_cast<const char*>(data), size);
  std::size_t end = input.find('\n');
  std::string bbsName = input.substr(0, std::min<std::size_t>(end, 50));
  std::string lines = end == std::string::npos ? "" : input.substr(end + 1);
  LocalTime now{2026, 3, 7, 9, 5, 0, 0, 60};
  for (bool node : {false, true}) {
    for (int index = 0; index < static_cast<int>(Language::Count); ++index) {
      OutputFileEntry entry;
      entry.language = static_cast<Language>(index);
      entry.nodeFlag = node;
      entry.clsFlag = entry.pauseFlag = true;
      TextReader copy(std::make_unique<testing::BytesFile>(lines));
      std::string first, second, written;
      CallerLines callers{first, second, copy};
      TextWriter bulletin(std::make_unique<testing::KeptFile>(written));
      writeBulletin(bulletin, BulletinInput{entry, bbsName, callers, now});
      bulletin.close();
      if (!testing::problemIn(written, *entry.language).empty()) __builtin_trap();
    }
  }
  return 0;
}
