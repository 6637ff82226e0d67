#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/configuration.hpp"
#include "files/text_file.hpp"

// A bulletin drawn by the sysop: a template in the bulletin's own colour language (or an HTML
// document for a web page), its fields written {{NAME}}, {{NAME:28}} (padded with blanks or cut
// to 28 characters) or {{NAME:>28}} (the same, to the right). The first line that holds a caller's
// field is the caller's line, and a line right after it that holds one too is the line of every
// other caller; the lines before them are the top, the lines after them the bottom.
namespace vandrel {

enum class Field {
  Name,
  Location,
  Time,
  Date,
  Node,
  Number,  // the caller's place in the list, 1 for the newest
  Bbs,
  Listed,  // how many callers the list holds
  MadeDate,
  MadeTime,
  When,         // the moment of the caller's call, from the call log
  CallsToday,   // the calls of the call log made today
  CallsWeek,    // the same since Monday
  CallsLogged,  // every call the call log holds
  Board,        // the board of the caller's call, in a network's list
  Count,
};

struct FieldRow {
  Field field;
  std::string_view word;  // as the template writes it, in any case
  bool perCaller;         // a caller's own field, which only the caller's lines take
  bool outside;           // text from outside, which the bulletin's language carries
  std::size_t widest;     // the most characters it can have; 0 where it has no bound
  bool logged = false;    // the call log gives it: a bulletin that shows it has a log kept
};

inline constexpr FieldRow kFields[] = {
    {.field = Field::Name, .word = "NAME", .perCaller = true, .outside = true, .widest = 28},
    {.field = Field::Location, .word = "LOCATION", .perCaller = true, .outside = true, .widest = 0},
    // An old history line may hold anything in these columns too.
    {.field = Field::Time, .word = "TIME", .perCaller = true, .outside = true, .widest = 5},
    {.field = Field::Date, .word = "DATE", .perCaller = true, .outside = true, .widest = 5},
    {.field = Field::Node, .word = "NODE", .perCaller = true, .outside = true, .widest = 6},
    {.field = Field::Number, .word = "NUMBER", .perCaller = true, .outside = false, .widest = 7},
    {.field = Field::Bbs, .word = "BBS", .perCaller = false, .outside = true, .widest = 50},
    {.field = Field::Listed, .word = "COUNT", .perCaller = false, .outside = false, .widest = 7},
    {.field = Field::MadeDate,
     .word = "MADE_DATE",
     .perCaller = false,
     .outside = false,
     .widest = 10},
    {.field = Field::MadeTime,
     .word = "MADE_TIME",
     .perCaller = false,
     .outside = false,
     .widest = 5},
    {.field = Field::When,
     .word = "WHEN",
     .perCaller = true,
     .outside = false,
     .widest = 25,
     .logged = true},
    {.field = Field::CallsToday,
     .word = "CALLS_TODAY",
     .perCaller = false,
     .outside = false,
     .widest = 20,
     .logged = true},
    {.field = Field::CallsWeek,
     .word = "CALLS_WEEK",
     .perCaller = false,
     .outside = false,
     .widest = 20,
     .logged = true},
    {.field = Field::CallsLogged,
     .word = "CALLS_LOGGED",
     .perCaller = false,
     .outside = false,
     .widest = 20,
     .logged = true},
    {.field = Field::Board, .word = "BOARD", .perCaller = true, .outside = true, .widest = 50},
};

// The fields' words as a list: "NAME, LOCATION, ... and MADE_TIME".
std::string fieldWords();

// A template's lines are kept to their first 8 KiB, and a template to its first 2000 lines.
inline constexpr std::size_t kTemplateLineLimit = 8 * 1024;
inline constexpr std::size_t kTemplateLineCount = 2000;

// A piece of a template's line: its own bytes, or a field in its width.
struct TemplatePiece {
  std::string text;  // the bytes as they stand; for a field, the field as written
  std::optional<Field> field = {};
  std::size_t width = 0;  // 0: the text's own length
  bool right = false;     // padded on the left, so that the text ends at the width
};

struct TemplateLine {
  int number;  // in the template, from 1
  std::vector<TemplatePiece> pieces;
  bool holdsCallerField = false;
};

struct Template {
  std::vector<TemplateLine> top;
  std::vector<TemplateLine> callers;  // one, or two taking turns; none in a template without
  std::vector<TemplateLine> bottom;
};

// What a check finds in a template: the template's line (0 for the whole) and what is wrong.
struct TemplateFinding {
  int line;
  std::string text;
};

// Reads a template: its bytes as they stand, up to a Ctrl-Z (which an art editor writes before
// its SAUCE record) or a SAUCE record without one, each line kept to kTemplateLineLimit bytes and
// the template to kTemplateLineCount lines. What was cut or could not be read as a field goes to
// findings, when given.
Template readTemplate(TextReader& file, std::vector<TemplateFinding>* findings = nullptr);
// The same, opened by its name.
Template readTemplateFile(FileSystem& fileSystem, const std::string& name,
                          std::vector<TemplateFinding>* findings = nullptr);

// A template whose caller's line is never reached (none holds a caller's field, or not within the
// lines and bytes that are read) would give a bulletin that lists nobody: fails with ReadPastEnd,
// naming the template.
void requireCallersLine(const Template& drawn, std::string_view name);

// Whether the template shows a field the call log gives.
bool showsLoggedField(const Template& drawn);

// What is wrong with a template for the entry's bulletin: no caller's line, a caller's field
// where no caller's line is, {{NODE}} without /NODE, a caller's line wider than 80 columns, the
// codes of another language.
std::vector<TemplateFinding> checkTemplate(const Template& drawn, const OutputFileEntry& entry);

}  // namespace vandrel
