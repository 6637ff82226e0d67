#include "bulletin/bulletin_writer.hpp"

#include <iterator>

#include "bulletin/feed.hpp"
#include "bulletin/rip_scene.hpp"
#include "bulletin/template_writer.hpp"
#include "bulletin/web_page.hpp"
#include "text/tables.hpp"
#include "text/text.hpp"

namespace vandrel {

namespace {

template <const TextLanguage& language>
void writeIn(TextWriter& out, const BulletinInput& input) {
  writeTextBulletin(out, input, language);
}

// Every language a bulletin can be written in, by the language's order: how it is written, and
// the text language it spells, which a ".RIP" name puts a RIP scene in front of (nothing for a
// web page or a feed).
struct Output {
  Language language;
  void (*write)(TextWriter&, const BulletinInput&);
  const TextLanguage* text = nullptr;
};

constexpr Output kOutputs[] = {
    {.language = Language::At, .write = writeIn<kAtCodes>, .text = &kAtCodes},
    {.language = Language::Ansi, .write = writeIn<kAnsi>, .text = &kAnsi},
    {.language = Language::Pipe, .write = writeIn<kPipe>, .text = &kPipe},
    {.language = Language::CtrlA, .write = writeIn<kCtrlA>, .text = &kCtrlA},
    {.language = Language::Html, .write = writeWebPage},
    {.language = Language::Json, .write = writeFeed},
};

static_assert(std::size(kOutputs) == static_cast<std::size_t>(Language::Count),
              "one output for each language");
static_assert(inKeyOrder(kOutputs, &Output::language), "the outputs in the languages' order");

const Output& outputOf(Language language) {
  return kOutputs[static_cast<std::size_t>(language)];
}

}  // namespace

void writeLaidLine(TextWriter& out, const LaidLine& line, const TextLanguage& language) {
  switch (line.part) {
    case Part::ClearScreen:
      out.writeTextLine(language.clearScreen);
      return;
    case Part::Pause:
      if (!language.pause.empty()) out.writeTextLine(language.pause);
      return;
    default:
      break;
  }
  std::string text = spaces(static_cast<long long>(line.indent));
  int inForce = kColourInForce;
  for (const Piece& piece : line.pieces) {
    if (piece.attribute != kColourInForce) {
      text += language.colour(piece.attribute);
      inForce = piece.attribute;
    }
    if (piece.outside) {
      language.carry(piece.text, inForce, text);
    } else {
      text += piece.text;
    }
  }
  if (line.closing != kColourInForce) text += language.colour(line.closing);
  out.writeTextLine(text);
}

std::optional<CallMatcher> callsOf(const BulletinInput& input) {
  if (input.network != nullptr) return CallMatcher(*input.network);
  if (input.calls != nullptr) return CallMatcher(*input.calls, input.entry.nodeFlag);
  return std::nullopt;
}

const TextLanguage* textLanguageOf(const OutputFileEntry& entry) {
  return entry.language ? textLanguageOf(*entry.language) : &kPlainText;
}

const TextLanguage* textLanguageOf(Language language) {
  return outputOf(language).text;
}

bool getsRipScene(const OutputFileEntry& entry) {
  return entry.ripFlag && (!entry.language || outputOf(*entry.language).text != nullptr);
}

std::string sceneNameFor(const OutputFileEntry& entry, std::string_view bbsName) {
  const TextLanguage* language = textLanguageOf(entry);
  if (language == nullptr) return std::string(bbsName);
  std::string name;
  language->carry(bbsName, kBoxColour, name);
  return name;
}

void writeBulletin(TextWriter& out, const BulletinInput& input) {
  if (input.drawn != nullptr && input.entry.language == Language::Html) {
    writePageFromTemplate(out, input, *input.drawn);
    return;
  }
  if (input.drawn != nullptr && textLanguageOf(input.entry) != nullptr) {
    writeTextFromTemplate(out, input, *textLanguageOf(input.entry), *input.drawn);
    return;
  }
  if (!input.entry.language) {
    writeTextBulletin(out, input, kPlainText);
    return;
  }
  outputOf(*input.entry.language).write(out, input);
}

// The callers' lines go by the fastest way each language allows, and every way keeps the same
// rules: each line of the working copy once, in its order, ending with CR LF; text from outside
// carried as the language carries it (plain and @-coded bulletins keep every byte, as DOS boards
// expect); and, behind a RIP scene, no line that begins a RIPscrip command. The ways differ only in
// how much they copy at once: a plain bulletin copies the working copy as it stands, a buffer at
// a time (this run wrote it: whole CR LF lines with no NUL, CR, LF or Ctrl-Z of their own); a
// plain one behind a RIP scene and an @-coded one copy whole runs of lines; the others carry each
// line on its own.
void writeTextBulletin(TextWriter& out, const BulletinInput& input, const TextLanguage& language) {
  Layout layout = layOutBulletin(input.entry, language.shown(input.bbsName));
  for (const LaidLine& line : layout.before) writeLaidLine(out, line, language);
  CallerLines& callers = input.callers;
  if (language.plain && input.ripScene) {
    forEachCallerInRuns(
        callers, [&](std::string_view caller) { writeGuardedLine(out, caller); },
        [&](std::string_view lines) { writeGuardedLines(out, lines); });
  } else if (language.plain) {
    if (!callers.first.empty()) out.writeTextLine(callers.first);
    if (!callers.second.empty()) out.writeTextLine(callers.second);
    out.copyRestOf(callers.rest);
  } else if (language.keepsOutsideBytes) {
    // The @-codes: each line as it is after the callers' colour.
    std::string lead = language.colour(layout.callerAttribute);
    forEachCallerInRuns(
        callers,
        [&](std::string_view caller) {
          out.writeBytes(lead);
          out.writeTextLine(caller);
        },
        [&](std::string_view lines) { out.writeEachLineAfter(lead, lines); });
  } else {
    std::string lead = language.colour(layout.callerAttribute), line;
    forEachCaller(callers, [&](std::string_view caller) {
      line = lead;  // the line's room is kept from one caller to the next
      language.carry(caller, layout.callerAttribute, line);
      out.writeTextLine(line);
    });
  }
  for (const LaidLine& line : layout.after) writeLaidLine(out, line, language);
  out.writeBytes(language.endOfFile);
}

}  // namespace vandrel
