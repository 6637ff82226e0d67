/*
 * Turns the bytes of a sysop's template into lines for the top, the callers and the bottom, and
 * judges the result against the bulletin it is meant for. readTemplate hands a line at a time to
 * piecesOf, which splits it into own bytes and fields with the help of fieldOf, and the
 * caller's-field mark set there decides the part the line joins. checkTemplate, showsLoggedField
 * and requireCallersLine work later on the finished Template and never go back to the file. What a
 * field is called, how wide it can be and who may use it comes from kFields.
 */
#include "bulletin/templates.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>

#include "bulletin/bulletin_writer.hpp"
#include "bulletin/languages.hpp"
#include "failure/failure.hpp"
#include "text/tables.hpp"
#include "text/text.hpp"

namespace vandrel {

namespace {

// Code here takes a field's value as its index into kFields, so a missing row would be a read past
// the table's end.
static_assert(std::size(kFields) == static_cast<std::size_t>(Field::Count),
              "one row for each field");
// The count alone would let two rows stand swapped, and a field would then take the other's width
// and flags.
static_assert(inKeyOrder(kFields, &FieldRow::field), "the rows in the fields' order");

constexpr std::string_view kOpen = "{{", kClose = "}}";
constexpr std::uint64_t kSauceRecordSize = 128;
// Shared by requireCallersLine and checkTemplate. The 2000 and the 8 KiB are written out, so they
// have to follow kTemplateLineCount and kTemplateLineLimit by hand.
constexpr std::string_view kNoCallersLine =
    "no line holds a caller's field (NAME, LOCATION, TIME, DATE, NODE or NUMBER) in the first "
    "2000 lines, the first 8 KiB of each, before a Ctrl-Z and a SAUCE record";
constexpr std::size_t kScreenColumns = 80;

// Matches the whole word, blanks included: "name" finds NAME, " NAME" finds nothing. The row
// returned belongs to the constant table, so the pointer stays good.
const FieldRow* fieldNamed(std::string_view word) {
  std::string upper = upperAscii(word);
  for (const FieldRow& row : kFields) {
    if (row.word == upper) return &row;
  }
  return nullptr;
}

// A field as written between its braces: a word, then ":" and a width, ":>" for the right.
std::optional<TemplatePiece> fieldOf(std::string_view inside) {
  std::size_t colon = inside.find(':');
  const FieldRow* row = fieldNamed(inside.substr(0, colon));
  if (row == nullptr) return std::nullopt;
  // The braces and the word are kept as the sysop wrote them, so that findings can quote the field
  // and a line's pieces joined together give the line again.
  TemplatePiece piece{std::string(kOpen) + std::string(inside) + std::string(kClose), row->field};
  // Must come before the width is cut out: npos + 1 wraps to 0, and the field's word would be read
  // as its width.
  if (colon == std::string_view::npos) return piece;
  std::string_view width = inside.substr(colon + 1);
  if (!width.empty() && width[0] == '>') {
    piece.right = true;
    width.remove_prefix(1);
  }
  // Three digits at most keep the width to 999, and the sum below far from overflow.
  if (width.empty() || width.size() > 3) return std::nullopt;
  for (char c : width) {
    if (c < '0' || c > '9') return std::nullopt;
    // "28" gives 0 * 10 + 2 = 2, then 2 * 10 + 8 = 28.
    piece.width = piece.width * 10 + static_cast<std::size_t>(c - '0');
  }
  // A width of 0 is the mark for no width written, so "{{NAME:0}}" cannot be taken as a field.
  if (piece.width == 0) return std::nullopt;
  return piece;
}

// The line in pieces: its own bytes, and each field between them. Braces that hold no field stay
// as they stand, and are noted.
TemplateLine piecesOf(std::string_view text, int number, std::vector<TemplateFinding>* findings) {
  TemplateLine line{number, {}};
  std::string own;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t open = text.find(kOpen, at);
    // The close is looked for from the open onwards, so an earlier "}}" is plain text. An open
    // without a close leaves the rest of the line as own bytes, without a finding.
    std::size_t close = open == std::string_view::npos ? open : text.find(kClose, open + 2);
    if (close == std::string_view::npos) {
      own += text.substr(at);
      break;
    }
    own += text.substr(at, open - at);
    std::string_view inside = text.substr(open + 2, close - open - 2);
    // Own bytes gathered so far go in before the field, which keeps the order. Braces that hold no
    // field join the bytes around them, so two pieces of own bytes never stand side by side.
    if (std::optional<TemplatePiece> field = fieldOf(inside)) {
      if (!own.empty()) line.pieces.push_back(TemplatePiece{own});
      own.clear();
      line.holdsCallerField =
          line.holdsCallerField || kFields[static_cast<std::size_t>(*field->field)].perCaller;
      line.pieces.push_back(*field);
    } else {
      // The first "}}" closes the first "{{": in "{{ {{NAME}}" the inside is " {{NAME", which is
      // no field, and the NAME in it is passed over as text.
      own += text.substr(open, close + 2 - open);
      if (findings != nullptr) {
        findings->push_back({number, "no such field: \"" +
                                         std::string(text.substr(open, close + 2 - open)) +
                                         "\" (the fields are " + fieldWords() +
                                         ", each as {{NAME}}, {{NAME:28}} or {{NAME:>28}}): it "
                                         "is written as it stands"});
      }
    }
    at = close + 2;
  }
  if (!own.empty()) line.pieces.push_back(TemplatePiece{own});
  return line;
}

// The bytes of a line that a caller sees, the language's own codes and control bytes left out.
std::size_t visibleWidth(const TemplateLine& line, const TextLanguage& language) {
  // The sum is a lower bound: a field without a width counts at its widest, and one without a
  // bound counts 0. "{{NAME:30}} {{LOCATION}}" gives 30 + 1 + 0 = 31.
  std::size_t width = 0;
  int attribute = kStartColour;
  for (const TemplatePiece& piece : line.pieces) {
    if (piece.field) {
      const FieldRow& row = kFields[static_cast<std::size_t>(*piece.field)];
      width += piece.width > 0 ? piece.width : row.widest;
      continue;
    }
    const std::string& text = piece.text;
    for (std::size_t at = 0; at < text.size();) {
      std::size_t code = language.codeAt(text, at, attribute);
      if (code > 0) {
        at += code;
        continue;
      }
      if (!isControlByte(text[at])) ++width;
      ++at;
    }
  }
  return width;
}

std::string switchOf(const OutputFileEntry& entry) {
  for (const OutFileSwitch& known : kOutFileSwitches) {
    // A switch without a language is ruled out first, since it would compare equal to an entry
    // that has none, and a plain bulletin would be named after it.
    if (known.language && known.language == entry.language) return std::string(known.word);
  }
  return "plain";
}

}  // namespace

bool showsLoggedField(const Template& drawn) {
  for (const auto* part : {&drawn.top, &drawn.callers, &drawn.bottom}) {
    for (const TemplateLine& line : *part) {
      for (const TemplatePiece& piece : line.pieces) {
        if (piece.field && kFields[static_cast<std::size_t>(*piece.field)].logged) return true;
      }
    }
  }
  return false;
}

std::string fieldWords() {
  return listOf(
      kFields, [](const FieldRow& row) { return row.word; }, ", ", " and ");
}

Template readTemplate(TextReader& file, std::vector<TemplateFinding>* findings) {
  Template drawn;
  enum class Section { Top, Callers, Bottom } part = Section::Top;
  int number = 0;
  while (!file.atEndOfFile()) {
    bool cut = false;
    // Taken before the line is read, because the place of a SAUCE record in the file is reckoned
    // from the line's start.
    std::uint64_t lineStart = file.position();
    std::string_view text = file.nextLine(kTemplateLineLimit, cut);
    ++number;
    if (static_cast<std::size_t>(number) > kTemplateLineCount) {
      if (findings != nullptr) {
        findings->push_back({number, "more than " + std::to_string(kTemplateLineCount) +
                                         " lines: the rest is left out"});
      }
      break;
    }
    // A SAUCE record an editor appended without the Ctrl-Z before it ends the art: one that begins
    // within the file's last 128 bytes. "SAUCE00" anywhere else is the art's own text.
    std::size_t sauce = text.find("SAUCE00");
    std::optional<std::uint64_t> size = file.size();
    // In a file of 1000 bytes, a line from 860 with "SAUCE00" at 12 gives 860 + 12 + 128 = 1000
    // and ends the art; at 11 it would be text. Where the size is not known, the word is taken for
    // a record.
    bool last =
        sauce != std::string_view::npos && (!size || lineStart + sauce + kSauceRecordSize >= *size);
    if (last) text = text.substr(0, sauce);
    if (cut && findings != nullptr) {
      findings->push_back({number, "a line of more than " + std::to_string(kTemplateLineLimit) +
                                       " bytes: the rest of it is left out"});
    }
    TemplateLine line = piecesOf(text, number, findings);
    // The part moves forward and never back. The first line with a caller's field opens the
    // callers' part and passes the next test, as callers is still empty; a line without one, or a
    // third with one, opens the bottom for good.
    if (part == Section::Top && line.holdsCallerField) part = Section::Callers;
    if (part == Section::Callers && (!line.holdsCallerField || drawn.callers.size() == 2)) {
      part = Section::Bottom;
    }
    (part == Section::Top       ? drawn.top
     : part == Section::Callers ? drawn.callers
                                : drawn.bottom)
        .push_back(std::move(line));
    if (last) break;
  }
  return drawn;
}

Template readTemplateFile(FileSystem& fileSystem, const std::string& name,
                          std::vector<TemplateFinding>* findings) {
  TextReader file(fileSystem.openSysopFile(name));
  return readTemplate(file, findings);
}

void requireCallersLine(const Template& drawn, std::string_view name) {
  if (!drawn.callers.empty()) return;
  fail(FailureNumber::ReadPastEnd, "template " + std::string(name) + ": " +
                                       std::string(kNoCallersLine) +
                                       ": the bulletin would list nobody");
}

std::vector<TemplateFinding> checkTemplate(const Template& drawn, const OutputFileEntry& entry) {
  std::vector<TemplateFinding> found;
  if (drawn.callers.empty()) {
    found.push_back(
        {0, std::string(kNoCallersLine) + ": a run fails with this bulletin, error 62"});
  }
  for (const TemplateLine& line : drawn.bottom) {
    if (line.holdsCallerField) {
      found.push_back({line.number,
                       "a caller's field after the callers' lines (one, or two "
                       "that take turns, one after the other): it is left empty"});
    }
  }
  auto everyLine = [&](auto&& each) {
    for (const auto* part : {&drawn.top, &drawn.callers, &drawn.bottom}) {
      for (const TemplateLine& line : *part) each(line);
    }
  };
  auto showsNode = [](const TemplateLine& line) {
    for (const TemplatePiece& piece : line.pieces) {
      if (piece.field == Field::Node) return true;
    }
    return false;
  };
  // One callers' line with the field is enough. The test for an empty list comes first because
  // none_of is true of an empty list and front() needs a line.
  if (entry.nodeFlag && !drawn.callers.empty() &&
      std::none_of(drawn.callers.begin(), drawn.callers.end(), showsNode)) {
    found.push_back({drawn.callers.front().number,
                     "a /NODE bulletin whose callers' lines show no {{NODE}}: the node column is "
                     "left out"});
  }
  if (!entry.nodeFlag) {
    everyLine([&](const TemplateLine& line) {
      if (showsNode(line)) {
        found.push_back({line.number, "{{NODE}} is empty in a bulletin without /NODE"});
      }
    });
  }
  // Screen columns and colour codes mean nothing in a web page, and the pointer from
  // textLanguageOf, which can be null, is followed just below.
  if (entry.language == Language::Html) return found;
  const TextLanguage& language = *textLanguageOf(entry);
  for (const TemplateLine& line : drawn.callers) {
    std::size_t width = visibleWidth(line, language);
    if (width > kScreenColumns) {
      found.push_back({line.number, "a caller's line of at least " + std::to_string(width) +
                                        " columns, more than the 80 of a screen"});
    }
  }
  // A code the template's own bytes leave open just before a field.
  for (const auto* part : {&drawn.top, &drawn.callers, &drawn.bottom}) {
    for (const TemplateLine& line : *part) {
      // Written as i + 1 < size because size() - 1 would wrap on a line without pieces.
      for (std::size_t i = 0; i + 1 < line.pieces.size(); ++i) {
        const TemplatePiece& before = line.pieces[i];
        if (before.field || !line.pieces[i + 1].field || language.closing(before.text).empty()) {
          continue;
        }
        found.push_back({line.number, "a code left unfinished (" +
                                          std::string(language.codesNamed) + ") just before " +
                                          line.pieces[i + 1].text +
                                          ": a run finishes it before the field's text"});
      }
    }
  }
  // Another language's codes in the art, where they first stand: the board would show them.
  std::vector<TemplateFinding> foreign;
  for (int index = 0; index < static_cast<int>(Language::Count); ++index) {
    auto other = static_cast<Language>(index);
    const TextLanguage* codes = textLanguageOf(other);
    // A plain bulletin has no language, so it equals none of these and is checked for the codes of
    // them all.
    if (other == entry.language || codes == nullptr || codes->codesNamed.empty()) continue;
    auto holds = [&](const TemplateLine& line) {
      for (const TemplatePiece& piece : line.pieces) {
        int attribute = kStartColour;
        for (std::size_t at = 0; !piece.field && at < piece.text.size(); ++at) {
          if (codes->codeAt(piece.text, at, attribute) > 0) return true;
        }
      }
      return false;
    };
    const TemplateLine* first = nullptr;
    everyLine([&](const TemplateLine& line) {
      if (first == nullptr && holds(line)) first = &line;
    });
    if (first != nullptr) {
      foreign.push_back({first->number, std::string(codes->codesNamed) + " in the template of a " +
                                            switchOf(entry) +
                                            " bulletin: the board would show them as they stand"});
    }
  }
  // Stable, so that findings on the same line stay in the order of the languages.
  std::stable_sort(
      foreign.begin(), foreign.end(),
      [](const TemplateFinding& a, const TemplateFinding& b) { return a.line < b.line; });
  found.insert(found.end(), foreign.begin(), foreign.end());
  return found;
}

}  // namespace vandrel
