#pragma once

#include <string_view>

#include "bulletin/languages.hpp"
#include "bulletin/layout.hpp"
#include "config/configuration.hpp"
#include "files/text_file.hpp"
#include "history/call_log.hpp"
#include "platform/clock.hpp"

namespace vandrel {

struct Template;

// What a bulletin is made of.
struct BulletinInput {
  const OutputFileEntry& entry;
  std::string_view bbsName;
  CallerLines& callers;
  const LocalTime& now;   // when the run makes it, which a page and a feed tell
  bool ripScene = false;  // a RIP scene stands in front: no caller's line begins a RIP command
  const Template* drawn = nullptr;  // the sysop's template, where the entry names one
  std::size_t listed = 0;           // how many callers the list holds
  // The call log as the run read it, its own call counted, where a run keeps one: a page and a
  // feed take their callers' own letters and full times from it, and a template its counts.
  const CallLog* calls = nullptr;
  // The network's callers of a /NETWORK bulletin, whose lines they are, in their order.
  const std::vector<LoggedCall>* network = nullptr;
};

// What gives the input's callers' lines their calls: the network's list itself, or the call log;
// nothing where there is neither.
std::optional<CallMatcher> callsOf(const BulletinInput& input);

// The text language of the entry's bulletin: plain text, or the colour language of its switches;
// nothing for a web page or a feed.
const TextLanguage* textLanguageOf(const OutputFileEntry& entry);
// The text language a colour language spells; nothing for a web page or a feed.
const TextLanguage* textLanguageOf(Language language);

// Writes the entry's bulletin in the language its switches chose, or in plain text.
void writeBulletin(TextWriter& out, const BulletinInput& input);

// Whether the bulletin gets a RIP scene in front: a name ending in ".RIP" in plain text or a
// colour language, never a web page or a feed.
bool getsRipScene(const OutputFileEntry& entry);

// The BBS name as the entry's RIP scene gives it: carried as the bulletin's language carries text
// from outside, in the title box's colour, so that it forms no code of a board that shows the
// file.
std::string sceneNameFor(const OutputFileEntry& entry, std::string_view bbsName);

// Writes one line of a layout in a text language: its colours, its text from outside carried as
// the language carries it, the language's own clear-screen and pause codes.
void writeLaidLine(TextWriter& out, const LaidLine& line, const TextLanguage& language);

// Writes the bulletin's layout in a text language, the callers' lines carried by it.
void writeTextBulletin(TextWriter& out, const BulletinInput& input, const TextLanguage& language);

}  // namespace vandrel
