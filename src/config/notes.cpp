/*
 * Puts the reader's notes into words and tells, for each kind, whether it is a problem, stops a
 * run or is logged by one. The two answers come from separate places: noteTextOf reads the flags
 * from a table, describeNote builds the text in a switch. A new NoteKind therefore needs both a
 * row and a case; the static_asserts guard the rows, while a kind without a case would come out as
 * an empty string. What subject and other hold depends on the kind, so whoever fills a note must
 * follow the case that reads it.
 */
#include "config/notes.hpp"

#include <iterator>
#include <string_view>

#include "config/drop_file_formats.hpp"
#include "config/switches.hpp"
#include "text/cp437.hpp"
#include "text/tables.hpp"
#include "text/text.hpp"

namespace vandrel {

namespace {

// The rows stand in the enum's order, because the kind's number is the index. Each row that stops
// a run is also a problem, and the rows with runLogs set are ones a run reads past.
constexpr NoteText kNoteTexts[] = {
    {.kind = NoteKind::ByteOrderMark, .problem = false, .stopsRun = false, .runLogs = false},
    {.kind = NoteKind::Utf8Text, .problem = false, .stopsRun = false, .runLogs = false},
    {.kind = NoteKind::TabAtEnd, .problem = false, .stopsRun = false, .runLogs = false},
    {.kind = NoteKind::RelativeHistoryDir, .problem = false, .stopsRun = false, .runLogs = false},
    {.kind = NoteKind::UnknownLine, .problem = true, .stopsRun = true, .runLogs = false},
    {.kind = NoteKind::NumKeepNoNumber, .problem = true, .stopsRun = true, .runLogs = false},
    {.kind = NoteKind::LongLine, .problem = true, .stopsRun = true, .runLogs = false},
    {.kind = NoteKind::TooManyEntries, .problem = true, .stopsRun = true, .runLogs = false},
    {.kind = NoteKind::UnknownDropFile, .problem = true, .stopsRun = true, .runLogs = false},
    {.kind = NoteKind::UnknownCallerName, .problem = true, .stopsRun = true, .runLogs = false},
    {.kind = NoteKind::UnknownSystemLog, .problem = true, .stopsRun = true, .runLogs = false},
    {.kind = NoteKind::UnknownCallLog, .problem = true, .stopsRun = true, .runLogs = false},
    {.kind = NoteKind::UnknownNetworkId, .problem = true, .stopsRun = true, .runLogs = false},
    {.kind = NoteKind::UnknownNetworkDays, .problem = true, .stopsRun = true, .runLogs = false},
    {.kind = NoteKind::Utf16File, .problem = true, .stopsRun = true, .runLogs = false},
    {.kind = NoteKind::BbsNameCut, .problem = true, .stopsRun = false, .runLogs = false},
    {.kind = NoteKind::NumKeepCut, .problem = true, .stopsRun = false, .runLogs = false},
    {.kind = NoteKind::NameCut, .problem = true, .stopsRun = false, .runLogs = false},
    {.kind = NoteKind::EmptyName, .problem = true, .stopsRun = false, .runLogs = false},
    {.kind = NoteKind::NoSuchSwitch, .problem = true, .stopsRun = false, .runLogs = true},
    {.kind = NoteKind::SwitchInName, .problem = true, .stopsRun = false, .runLogs = true},
    {.kind = NoteKind::SwitchGluedToName, .problem = true, .stopsRun = false, .runLogs = false},
    {.kind = NoteKind::TwoLanguages, .problem = false, .stopsRun = false, .runLogs = false},
    {.kind = NoteKind::ListItemBlank, .problem = true, .stopsRun = false, .runLogs = false},
    {.kind = NoteKind::TemplateNamesNoFile, .problem = true, .stopsRun = false, .runLogs = true},
    {.kind = NoteKind::TemplateForNoBulletin, .problem = true, .stopsRun = false, .runLogs = true},
    {.kind = NoteKind::TemplateNotTaken, .problem = true, .stopsRun = false, .runLogs = true},
    {.kind = NoteKind::BlankLineFirst, .problem = true, .stopsRun = true, .runLogs = false},
    {.kind = NoteKind::NoOutputFile, .problem = true, .stopsRun = true, .runLogs = false},
};
// Count closes the enum, so its number is how many kinds come before it. A row short, and the
// lookup of the last kind would read past the table.
static_assert(std::size(kNoteTexts) == static_cast<std::size_t>(NoteKind::Count),
              "one row for each kind of note");
// The size check alone would let two swapped rows through, and each kind would then get the
// other's flags.
static_assert(inKeyOrder(kNoteTexts, &NoteText::kind), "the rows in the kinds' order");

// Opens with a semicolon because it is joined straight onto a finished message. The stopsRun flag
// does not add it; each case does so itself, and BlankLineFirst and NoOutputFile go without it.
constexpr std::string_view kStops = "; a run stops here and writes nothing";

}  // namespace

// The reference points into the static table and stays valid for the whole run. The kind must be a
// real one: Count would index one past the last row.
const NoteText& noteTextOf(NoteKind kind) {
  return kNoteTexts[static_cast<std::size_t>(kind)];
}

std::string describeNote(const ConfigurationNote& note) {
  const std::string& subject = note.subject;
  // Copied into a std::string because + does not join a string and a string_view in C++20.
  std::string stops(kStops);
  switch (note.kind) {
    case NoteKind::ByteOrderMark:
      return "note: a byte-order mark, skipped";
    case NoteKind::Utf8Text:
      return "note: UTF-8 text, read into code page 437 (a character it lacks becomes ?)";
    case NoteKind::TabAtEnd:
      return "note: a tab at the end of a line counts as a blank";
    case NoteKind::RelativeHistoryDir:
      return "note: HISTORYDIR= " + quoted(subject) +
             " is relative: each node keeps the histories in that folder below its own";
    case NoteKind::UnknownLine:
      return "Unknown Line: " + toUtf8(subject) + stops;
    case NoteKind::NumKeepNoNumber:
      return "NUMKEEP= " + quoted(subject) + " reads as no number" + stops;
    case NoteKind::LongLine:
      return subject + " line of more than " + std::to_string(kLineLimit) + " characters" + stops;
    case NoteKind::TooManyEntries:
      // The number comes from failureCode, so the text names the code of the failure itself: 9 for
      // IndexOutOfRange.
      return "more than " + std::to_string(kTableLimit) + " entries: error " +
             std::to_string(failureCode(FailureNumber::IndexOutOfRange)) + stops;
    case NoteKind::UnknownDropFile:
      return "DROPFILE= " + quoted(subject) + " is no drop file Vandrel reads (" + dropFileNames() +
             ")" + stops;
    case NoteKind::UnknownCallerName:
      return "CALLERNAME= " + quoted(subject) + " is neither REAL nor HANDLE" + stops;
    case NoteKind::UnknownSystemLog:
      return "SYSLOG= " + quoted(subject) + " is neither YES nor NO" + stops;
    case NoteKind::UnknownCallLog:
      return "CALLLOG= " + quoted(subject) +
             " is neither NO nor a number of DAYS or CALLS (CALLLOG=365 DAYS)" + stops;
    case NoteKind::UnknownNetworkId:
      // The length follows its constant, but the permitted characters are spelled out here and
      // must be changed by hand if the rule changes.
      return "NETWORKID= " + quoted(subject) + " is no board's identity (1 to " +
             std::to_string(kNetworkIdLength) +
             " letters, digits and the characters : / . @ _ -, as 21:1/100)" + stops;
    case NoteKind::UnknownNetworkDays:
      // The range is written into the text, so a change of the limits has to be repeated here.
      return "NETWORKDAYS= " + quoted(subject) + " is no number of days from 1 to 3650" + stops;
    case NoteKind::Utf16File:
      return "the configuration is saved as UTF-16 (Notepad's \"Unicode\"): save it as UTF-8 or "
             "ANSI" +
             stops;
    case NoteKind::BbsNameCut:
      // Here subject is the name's length, already written as digits, not the name.
      return "BBSNAME= has " + subject + " characters: the bulletins show the first " +
             std::to_string(kBbsNameLength);
    case NoteKind::NumKeepCut:
      return "NUMKEEP= " + quoted(subject) + " has more than " + std::to_string(kNumKeepLength) +
             " characters: the first " + std::to_string(kNumKeepLength) + " count";
    case NoteKind::NameCut:
      // Only a value without a blank is cut: 85 letters alone keep the first 80, while the same 85
      // before " /NODE" all stay.
      return "OUTFILE= " + quoted(subject) + "... has more than " +
             std::to_string(kOutFileNameLimit) + " characters and no blank after them: the first " +
             std::to_string(kOutFileNameLimit) + " are the name";
    case NoteKind::EmptyName:
      return "OUTFILE= names no file before its first blank: error " +
             std::to_string(failureCode(FailureNumber::BadFileNameOrNumber));
    case NoteKind::NoSuchSwitch:
      // An empty other means nothing in the word was usable. Otherwise it holds the switch found
      // inside it: for "/@CODEX" with other "/@CODE" the text ends in "a run takes the /@CODE in
      // it".
      return "no such switch: " + quoted(subject) + " (the switches are " + switchWords() + ")" +
             (note.other.empty() ? ": a run goes on without it"
                                 : ": a run takes the " + note.other + " in it");
    case NoteKind::SwitchGluedToName:
      // Glued to a name with no blank after it, the switch still works, as in "BULL1/NODE", so
      // this text does not say it is ignored.
      return "the switch " + subject + " is part of the name " + quoted(note.other) +
             ": put a blank before it";
    case NoteKind::SwitchInName:
      // Here a blank follows the name and the search starts behind it: in "BULL1/NODE /@CLS" only
      // /@CLS takes effect.
      return "the switch " + subject + " is part of the name " + quoted(note.other) +
             " and does not count: put a blank before it";
    case NoteKind::TwoLanguages:
      return "note: more than one colour language: " + subject + ", the first, counts, not " +
             note.other;
    case NoteKind::ListItemBlank:
      // Items are split at the comma alone, so "JOHN SMITH, SYSOP" yields " SYSOP" with its blank.
      return "EXCLUDE= entry " + quoted(subject) +
             " begins or ends with a blank, which belongs to the name: it matches no caller";
    case NoteKind::TemplateNamesNoFile:
      return "TEMPLATE= " + quoted(subject) +
             " names no template after the bulletin: the bulletin keeps its own layout";
    case NoteKind::TemplateForNoBulletin:
      return "TEMPLATE= names " + quoted(subject) +
             ", which no OUTFILE= line names: a run goes on without it";
    case NoteKind::TemplateNotTaken:
      return "TEMPLATE= for " + quoted(subject) +
             ", a /JSON feed, which takes no template: a run goes on without it";
    case NoteKind::BlankLineFirst:
      return "a blank line ends the configuration before any OUTFILE=";
    case NoteKind::NoOutputFile:
      return "No 'OUTFILE=' specified!";
    // Named so that the switch covers the whole enum without a default; a compiler that checks
    // switches can then point out a kind with no case.
    case NoteKind::Count:
      break;
  }
  return {};
}

}  // namespace vandrel
