/*
 * Makes one bulletin by a whole run on a dry platform and picks its bytes out of what that run
 * wrote; apart from that, turns a bulletin's bytes into terminal output. The state the run leaves
 * behind gives both the result and the reason when there is none. The entry found on the way is
 * what terminalView needs to choose the language.
 */
#include "run/show.hpp"

#include "bulletin/bulletin_writer.hpp"
#include "bulletin/languages.hpp"
#include "run/config_check.hpp"
#include "run/dry_run.hpp"
#include "run/sequence.hpp"

namespace vandrel {

ShownBulletin showBulletin(FileSystem& fileSystem, Clock& clock, std::string_view commandTail,
                           const std::string& bulletin) {
  DryPlatform dry(fileSystem, clock);
  Run run(dry.platform());
  // A rebuild reads no drop file, so none has to be there.
  run.options.rebuild = true;
  runProgram(run, commandTail);
  ShownBulletin shown;
  std::optional<std::string> place = fileSystem.placeOf(bulletin);
  for (const OutputFileEntry& entry : run.config.outputFiles) {
    // Places are compared, not the names as written; when several lines match, the last one wins.
    if (place && fileSystem.placeOf(entry.writtenName) == place) shown.entry = entry;
  }
  if (!shown.entry) {
    shown.problem = "no OUTFILE= line of " + run.configFile + " names " + bulletin;
    if (run.outcome.kind != Outcome::Kind::Rebuilt) shown.problem += "; " + verdictOf(run.outcome);
    return shown;
  }
  // An entry is set only when place holds a value, so it can be read here.
  auto name = run.bulletinNames.find(*place);
  auto written = name == run.bulletinNames.end() ? dry.files.written().end()
                                                 : dry.files.written().find(name->second);
  if (run.outcome.kind != Outcome::Kind::Rebuilt || written == dry.files.written().end()) {
    shown.problem = verdictOf(run.outcome);
    return shown;
  }
  shown.bytes = written->second;
  return shown;
}

std::string terminalView(std::string_view bulletin, const OutputFileEntry& entry,
                         ScreenBytes bytes) {
  const TextLanguage* language = textLanguageOf(entry);
  if (language == nullptr) return utf8For(bulletin, bytes);
  std::string shown;
  int attribute = kStartColour;
  bool coloured = false;
  for (std::size_t at = 0; at < bulletin.size();) {
    if (std::size_t code = language->codeAt(bulletin, at, attribute)) {
      std::string_view text = bulletin.substr(at, code);
      at += code;
      coloured = true;
      if (text == language->clearScreen) {
        shown += "\x1b[2J\x1b[H";
      } else if (language == &kAnsi) {
        shown += text;  // the terminal's own codes
      } else if (language->pause.empty() || text != language->pause) {
        // codeAt has updated the attribute by now, and each code sends the whole colour: the
        // Ctrl-A codes N, C, H give 0x07, 0x03, 0x0B.
        shown += ansiColour(attribute);
      }
      continue;
    }
    char c = bulletin[at++];
    shown +=
        c == '\r' || c == '\n' ? std::string(1, c) : spelled(static_cast<unsigned char>(c), bytes);
  }
  if (coloured) shown += "\x1b[0m";
  return shown;
}

}  // namespace vandrel
