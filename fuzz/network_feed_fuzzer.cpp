// Any bytes as another board's network feed, through the reader and every /NETWORK bulletin: a
// feed the reader takes holds only callers within their bounds and without control characters,
// and what the bulletins make of them forms no code of any board, no markup in the page, and a
// feed that is always valid JSON.
#include <cstdint>
#include <string>
#include <vector>

#include "bulletin/bulletin_writer.hpp"
#include "history/entries.hpp"
#include "history/network_feed.hpp"
#include "support/code_checks.hpp"
#include "support/memory_files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vandrel;
  std::string text(reinterpret_cast<const char*>(data), size);
  LocalTime now{2027, 1, 4, 12, 0, 0, 0, 60};
  NetworkFeed feed = readNetworkFeed(text, "vandrel-21-1-300.json", now, 30);
  if (!feed.leftOut.empty()) return 0;
  for (const LoggedCall& call : feed.callers) {
    for (const std::string* field : {&call.name, &call.location, &call.node, &call.board}) {
      for (char c : *field) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) __builtin_trap();
      }
    }
    if (call.name.size() > 4 * kNameColumn || call.location.size() > 4 * kFeedText) {
      __builtin_trap();
    }
  }
  std::vector<LoggedCall> listed = networkCallers({}, {feed}, kNetworkListed);
  std::string lines;
  for (const LoggedCall& call : listed) lines += networkLineOf(call) + "\r\n";
  for (int index = 0; index < static_cast<int>(Language::Count); ++index) {
    OutputFileEntry entry;
    entry.language = static_cast<Language>(index);
    entry.networkFlag = true;
    TextReader list(std::make_unique<testing::BytesFile>(lines));
    std::string none, bytes;
    CallerLines callers{none, none, list};
    TextWriter bulletin(std::make_unique<testing::KeptFile>(bytes));
    BulletinInput input{entry, "Harbour", callers, now, false, nullptr, listed.size()};
    input.network = &listed;
    writeBulletin(bulletin, input);
    bulletin.close();
    if (!testing::problemIn(bytes, *entry.language).empty()) __builtin_trap();
  }
  return 0;
}
