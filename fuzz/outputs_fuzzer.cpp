// Any BBS name, any history lines and any template through every output: no board's code formed
// from the text in an ANSI, pipe or Ctrl-A bulletin, no element or attribute from it in a web
// page, and a feed that is always valid JSON. The first line is the BBS name; then, up to a line
// "====", a template, which every output but the feed is also drawn from; the rest is the working
// copy, up to a line "####", after which the rest is a call log, which the page, the feed and the
// templates take their callers' own letters and counts from. With a template, what a caller's
// text adds to the bulletin is what counts: the codes and markup it holds beyond those of the same
// bulletin with harmless text in the callers' places.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bulletin/bulletin_writer.hpp"
#include "bulletin/templates.hpp"
#include "history/call_log.hpp"
#include "support/code_checks.hpp"
#include "support/memory_files.hpp"

namespace {

using namespace vandrel;

// The text with every byte made harmless but blanks and what gives a file its lines (line ends,
// the Ctrl-Z that ends it, the NUL a reader drops), so that each field keeps its length.
std::string harmless(std::string text) {
  for (char& c : text) {
    if (c != ' ' && c != '\r' && c != '\n' && c != '\x1a' && c != '\0') c = 'x';
  }
  return text;
}

std::string written(const OutputFileEntry& entry, const std::string& bbsName,
                    const std::string& lines, const Template* drawn, const CallLog* calls) {
  TextReader copy(std::make_unique<testing::BytesFile>(lines));
  std::string first, second, bytes;
  CallerLines callers{first, second, copy};
  TextWriter bulletin(std::make_unique<testing::KeptFile>(bytes));
  LocalTime now{2026, 3, 7, 9, 5, 0, 0, 60};
  writeBulletin(bulletin, BulletinInput{entry, bbsName, callers, now, false, drawn, 3, calls});
  bulletin.close();
  return bytes;
}

std::vector<std::string> foundIn(const std::string& bytes, Language language) {
  if (language == Language::Html) return testing::strayMarkup(bytes);
  if (language == Language::Ansi || language == Language::Pipe || language == Language::CtrlA) {
    return testing::strayCodes(bytes, language);
  }
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  std::size_t end = input.find('\n');
  std::string bbsName = input.substr(0, std::min<std::size_t>(end, 50));
  std::string rest = end == std::string::npos ? "" : input.substr(end + 1);
  std::optional<Template> drawn;
  std::size_t split = rest.find("\n====\n");
  if (split != std::string::npos) {
    TextReader art(std::make_unique<testing::BytesFile>(rest.substr(0, split)));
    drawn = readTemplate(art);
    rest = rest.substr(split + 6);
  }
  std::optional<CallLog> calls;
  std::size_t logged = rest.find("\n####\n");
  if (logged != std::string::npos) {
    TextReader log(std::make_unique<testing::BytesFile>(rest.substr(logged + 6)));
    calls = readCallLog(log, LocalTime{2026, 3, 7, 9, 5, 0, 0, 60}, CallLogBound{});
    rest = rest.substr(0, logged);
  }
  const CallLog* log = calls ? &*calls : nullptr;
  for (bool node : {false, true}) {
    for (int index = 0; index < static_cast<int>(Language::Count); ++index) {
      OutputFileEntry entry;
      entry.language = static_cast<Language>(index);
      entry.nodeFlag = node;
      entry.clsFlag = entry.pauseFlag = true;
      if (!drawn || entry.language == Language::Json) {
        std::string bytes = written(entry, bbsName, rest, nullptr, log);
        if (!testing::problemIn(bytes, *entry.language).empty()) __builtin_trap();
        continue;
      }
      std::vector<std::string> found =
          foundIn(written(entry, bbsName, rest, &*drawn, log), *entry.language);
      std::vector<std::string> own =
          foundIn(written(entry, harmless(bbsName), harmless(rest), &*drawn, log), *entry.language);
      // A page's stray markup is told with the text around it: there, only how much counts.
      if (entry.language == Language::Html) {
        if (found.size() > own.size()) __builtin_trap();
        continue;
      }
      for (const std::string& code : own) {
        auto at = std::find(found.begin(), found.end(), code);
        if (at != found.end()) found.erase(at);
      }
      if (!found.empty()) __builtin_trap();
    }
  }
  return 0;
}
