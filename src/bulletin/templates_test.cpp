// Templates: what is read from one, what a check finds in it, and the bulletins drawn from it.
#include "bulletin/templates.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "bulletin/bulletin_writer.hpp"
#include "bulletin/web_page.hpp"
#include "support/code_checks.hpp"
#include "support/memory_files.hpp"
#include "support/run_fixture.hpp"

namespace vandrel {
namespace {

using testing::crlf;

// Parses bytes from memory with the reader a real template goes through. Line ends are not added:
// a test that wants them writes them or uses crlf.
Template templateOf(const std::string& bytes, std::vector<TemplateFinding>* findings = nullptr) {
  TextReader file(std::make_unique<testing::BytesFile>(bytes, 7));
  return readTemplate(file, findings);
}

// No language stands for a plain bulletin. The flags for clearing and pausing are left at their
// defaults, and a test that needs them sets them on the entry.
OutputFileEntry entryWith(std::optional<Language> language, bool node = false) {
  OutputFileEntry entry;
  entry.fileName = "B.TXT";
  entry.language = language;
  entry.nodeFlag = node;
  return entry;
}

// The bulletin the template gives for the history's lines, made at the tests' fixed time.
std::string drawnFrom(const Template& drawn, const OutputFileEntry& entry,
                      const std::vector<std::string>& history,
                      const std::string& bbsName = "Harbour") {
  TextReader copy(std::make_unique<testing::BytesFile>(crlf(history)));
  // The first two strings stay empty, so the callers drawn are those of the history read through
  // copy.
  std::string first, second, written;
  CallerLines callers{first, second, copy};
  TextWriter bulletin(std::make_unique<testing::KeptFile>(written));
  // The expected "03-07-2026" and "09:05" come from this moment; a change here has to be made
  // there too.
  LocalTime now{2026, 3, 7, 9, 5, 0, 0, 60};
  writeBulletin(bulletin,
                BulletinInput{entry, bbsName, callers, now, false, &drawn, history.size()});
  // Closed before the string is returned, so that the result is the finished bulletin.
  bulletin.close();
  return written;
}

// An empty node is passed on as no node at all, not as an empty text, so a test that doesn't care
// can leave it out.
std::string line(const std::string& name, const std::string& from, const std::string& node = "") {
  return testing::historyLine(
      {.name = name, .from = from, .node = node.empty() ? std::nullopt : std::optional(node)});
}

// For failure messages: "a" and "b" give "a|b|", and an empty list gives an empty text.
std::string shown(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& one : lines) text += one + "|";
  return text;
}

TEST(Templates, AreReadIntoTopCallersLinesAndBottom) {
  Template drawn = templateOf(
      crlf({"Top {{BBS}}", "{{NAME}} one", "{{name}} two", "{{NAME}} three", "bottom {{COUNT}}"}));
  ASSERT_EQ(drawn.top.size(), 1u);
  ASSERT_EQ(drawn.callers.size(), 2u) << "two lines take turns";
  ASSERT_EQ(drawn.bottom.size(), 2u);
  EXPECT_EQ(drawn.bottom[0].number, 4);
  EXPECT_TRUE(drawn.bottom[0].holdsCallerField);
  EXPECT_EQ(drawn.callers[1].pieces.front().field, Field::Name) << "a field in any case";

  // A Ctrl-Z ends the art, and with it the SAUCE record an editor writes after it; a SAUCE record
  // without one ends it too.
  for (const std::string& bytes : {std::string("{{NAME}}\r\nlast\r\n\x1aSAUCE00 record\r\nmore"),
                                   std::string("{{NAME}}\r\nlastSAUCE00 record\r\nmore")}) {
    // In the second form the record starts at byte 14 of 34, and 14 + 128 reaches past the end, so
    // it counts as a record. In both forms "more" must not turn up as a second bottom line.
    Template art = templateOf(bytes);
    ASSERT_EQ(art.bottom.size(), 1u) << bytes;
    EXPECT_EQ(art.bottom[0].pieces[0].text, "last");
  }
}

TEST(Templates, FieldsTakeTheirWidthsAndWhatIsNoFieldStandsAsWritten) {
  struct Case {
    std::string line;
    std::vector<std::string> fields;  // each as "WORD width right"
    std::size_t findings;
  };
  // The word is taken from kFields, not from the template, so "location" is described as LOCATION.
  // A width of 0 means that none was written.
  auto described = [](const TemplateLine& line) {
    std::vector<std::string> fields;
    for (const TemplatePiece& piece : line.pieces) {
      if (!piece.field) continue;
      fields.push_back(std::string(kFields[static_cast<std::size_t>(*piece.field)].word) + " " +
                       std::to_string(piece.width) + (piece.right ? " right" : ""));
    }
    return fields;
  };
  // The five findings of the fourth case are the unknown word, the empty width, the zero, the
  // letter and the four digits. Single braces and an open never closed are plain text and give
  // none. In the last case the first "{{" takes the "}}" of {{NAME}}, so no field is left and the
  // whole is one finding.
  const Case cases[] = {
      {"{{NAME}}", {"NAME 0"}, 0},
      {"{{NAME:28}}{{location:>30}}", {"NAME 28", "LOCATION 30 right"}, 0},
      {"{{MADE_DATE}} {{MADE_TIME}} {{COUNT:>3}}",
       {"MADE_DATE 0", "MADE_TIME 0", "COUNT 3 right"},
       0},
      {"{{NAM}} {{NAME:}} {{NAME:0}} {{NAME:x}} {{NAME:1234}} {NAME} {{NAME", {}, 5},
      {"{{ {{NAME}}", {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<TemplateFinding> findings;
    Template drawn = templateOf(c.line + "\r\n", &findings);
    // The one line of a case is in callers if it holds a caller's field, otherwise in top. A line
    // in neither makes at() throw instead of reading past the end.
    const TemplateLine& read = drawn.callers.empty() ? drawn.top.at(0) : drawn.callers.at(0);
    EXPECT_EQ(described(read), c.fields);
    EXPECT_EQ(findings.size(), c.findings);
    // Joining the pieces shows that nothing was lost or written twice, and that a field's piece
    // keeps its own spelling and width.
    std::string again;
    for (const TemplatePiece& piece : read.pieces) again += piece.text;
    EXPECT_EQ(again, c.line) << "every byte stands as written";
  }
}

TEST(Templates, ACheckFindsWhatABulletinCannotShowAsMeant) {
  struct Case {
    std::string template_;
    OutputFileEntry entry;
    std::vector<std::string> found;  // the start of each finding's text, with its line
  };
  // 60 columns and the 28 of a NAME make 88, over the 80 of a screen. The case after it has an
  // escape, 50 columns and a NAME: the escape counts nothing, and 78 fits.
  const std::string wide = std::string(60, '=') + "{{NAME}}";
  const Case cases[] = {
      {"{{NAME}} {{LOCATION}}", entryWith(Language::Ansi), {}},
      {"top only {{BBS}}", entryWith(std::nullopt), {"0 no line holds a caller's field"}},
      {"{{NAME}}\r\nend\r\n{{NAME}}",
       entryWith(std::nullopt),
       {"3 a caller's field after the callers' lines"}},
      {"{{NAME}} {{NODE}}", entryWith(Language::Pipe), {"1 {{NODE}} is empty"}},
      {"{{NAME}} {{NODE}}", entryWith(Language::Pipe, true), {}},
      {"top\r\n{{NAME}}\r\n{{NAME}} {{NODE}}", entryWith(Language::Pipe, true), {}},
      {"top {{BBS}}\r\n{{NAME}}\r\n{{NAME}}",
       entryWith(Language::Pipe, true),
       {"2 a /NODE bulletin whose callers' lines show no {{NODE}}"}},
      {wide, entryWith(Language::Ansi), {"1 a caller's line of at least 88 columns"}},
      {"\x1b[1;33m" + std::string(50, '=') + "{{NAME}}", entryWith(Language::Ansi), {}},
      {"|14{{NAME}}\r\n\x1b[0m end",
       entryWith(Language::Pipe),
       {"2 ANSI escapes in the template of a /PIPE bulletin"}},
      {"\x1b[0m{{NAME}}|07\x01H@0F@",
       entryWith(std::nullopt),
       {"1 @-colour codes in the template of a plain bulletin",
        "1 ANSI escapes in the template of a plain bulletin",
        "1 pipe codes in the template of a plain bulletin",
        "1 Ctrl-A codes in the template of a plain bulletin"}},
      {"@0F@{{NAME}}@CLS@", entryWith(Language::At), {}},
      {"\x01W{{NAME}}|07",
       entryWith(Language::CtrlA),
       {"1 pipe codes in the template of a /CTRLA bulletin"}},
      {"<tr><td>{{NAME}}</td>" + std::string(100, ' ') + "</tr>", entryWith(Language::Html), {}},
      {"\x1b[1;33m{{NAME}} \x1b[{{LOCATION}}",
       entryWith(Language::Ansi),
       {"1 a code left unfinished (ANSI escapes) just before {{LOCATION}}"}},
      {"\x01Y\x01{{NAME}}", entryWith(Language::CtrlA), {"1 a code left unfinished (Ctrl-A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.template_);
    std::vector<std::string> found;
    for (const TemplateFinding& finding : checkTemplate(templateOf(c.template_), c.entry)) {
      // The line number goes in front of the text, so one comparison covers both.
      found.push_back(std::to_string(finding.line) + " " + finding.text);
    }
    // Stops the case here if the counts differ, since the loop below uses one index for both
    // lists.
    ASSERT_EQ(found.size(), c.found.size()) << shown(found);
    for (std::size_t i = 0; i < found.size(); ++i) {
      // rfind from position 0 matches at the start alone, so the tail of a message may be reworded
      // without touching the table.
      EXPECT_EQ(found[i].rfind(c.found[i], 0), 0u) << found[i];
    }
  }
}

TEST(Templates, GiveEachCallerTheLinesInTurnWithTheFieldsInTheirWidths) {
  Template drawn = templateOf(crlf({"Last callers of {{BBS}}", "{{NUMBER:>2}}. {{NAME:10}}|",
                                    "{{NUMBER:>2}}: {{NAME:>10}}|{{LOCATION}}",
                                    "{{COUNT}} on {{MADE_DATE}} at {{MADE_TIME}}"}));
  // Three callers for two lines: the third takes the first line again. "Ada Lovelace" is cut to
  // ten characters, "Eve" gets seven blanks after it, and "Bob", set to the right, seven before
  // it.
  std::vector<std::string> history = {line("Ada Lovelace", "Media, PA"), line("Bob", "Town"),
                                      line("Eve", "Here")};
  EXPECT_EQ(drawnFrom(drawn, entryWith(std::nullopt), history),
            crlf({"Last callers of Harbour", " 1. Ada Lovela|", " 2:        Bob|Town",
                  " 3. Eve       |", "3 on 03-07-2026 at 09:05"}));
  // /@CLS and /@PAUSE keep their meaning; an ANSI bulletin ends in the terminal's own colours.
  OutputFileEntry ansi = entryWith(Language::Ansi);
  ansi.clsFlag = ansi.pauseFlag = true;
  EXPECT_EQ(drawnFrom(templateOf("{{NAME}}\r\n"), ansi, {line("Bob", "Town")}),
            "\x1b[2J\x1b[H\r\nBob\r\n\r\n\x1b[0m");
  OutputFileEntry pipe = entryWith(Language::Pipe);
  pipe.pauseFlag = true;
  EXPECT_EQ(drawnFrom(templateOf("{{NAME}}\r\n"), pipe, {line("Bob", "Town")}),
            "Bob\r\n\r\n|PA\r\n");
  // No caller's line: the top and the bottom alone.
  EXPECT_EQ(drawnFrom(templateOf("{{BBS}}\r\n"), entryWith(std::nullopt), history), "Harbour\r\n");
}

// Outside text next to the template's own bytes forms no code of any board: the codes found in the
// bulletin are those the template makes with harmless names in their place.
TEST(Templates, NoCallersTextFinishesACodeTheTemplateBegan) {
  // The texts are the missing ends of the leads below: "CLS@" after "@" would make "@CLS@",
  // "12Eve" after "|" would make "|12", and "2J" after an escape and "[" would clear the screen.
  const std::vector<std::string> hostile = {"CLS@ UN |12", "12Eve", "HANGUP@", "EXEC:x@ %UN",
                                            "2J",          "[2J",   "L"};
  const std::string bbsName = "@CLS@ |12";
  struct Form {
    Language language;
    std::string lead;  // the template's own bytes before the fields
  };
  const Form forms[] = {
      {Language::Ansi, "\x1b[1;33m@"},
      {Language::Ansi, "|1"},
      {Language::Ansi, "%"},
      {Language::Ansi, "@EXEC:"},
      {Language::Pipe, "|07@"},
      {Language::Pipe, "|11|"},
      {Language::Pipe, "%"},
      {Language::CtrlA, "\x01Y@"},
      {Language::CtrlA, "|"},
      // A code the template's own bytes leave open, which the text after it would finish.
      {Language::Ansi, "\x1b["},
      {Language::Ansi, "\x1b[1;"},
      {Language::Ansi, "\x1b"},
      {Language::CtrlA, "\x01"},
      {Language::CtrlA, "\x01Y\x01"},
  };
  for (const Form& form : forms) {
    SCOPED_TRACE(form.lead);
    // The lead is repeated before each field, so a field is tested straight after it and not just
    // at the start of a line. {{BBS}} is tested in the top, the callers' own fields in their line.
    Template drawn = templateOf(crlf(
        {form.lead + "{{BBS}}", form.lead + "{{NAME}}" + form.lead + "{{LOCATION}}" + form.lead +
                                    "{{NODE}}" + form.lead + "{{TIME}}" + form.lead + "{{DATE}}"}));
    // With the node flag off, {{NODE}} would be empty and its text would go untested.
    OutputFileEntry entry = entryWith(form.language, true);
    std::vector<std::string> lines, harmless;
    for (const std::string& name : hostile) {
      lines.push_back(line(name, name, "12"));
      harmless.push_back(line(std::string(name.size(), 'x'), std::string(name.size(), 'x'), "12"));
    }
    // An old line with an escape and a code where its time and date stand.
    lines.push_back(testing::historyLine(
        {.name = "Old", .from = "Town", .node = "1", .time = "\x1b[2J", .date = "@CLS@"}));
    harmless.push_back(testing::historyLine(
        {.name = "xxx", .from = "xxxx", .node = "1", .time = "xxxx", .date = "xxxxx"}));
    std::vector<std::string> stray =
        testing::strayCodes(drawnFrom(drawn, entry, lines, bbsName), form.language);
    // The template makes codes of its own, such as the colour in "|07@". This second bulletin
    // shows which ones those are.
    std::vector<std::string> own = testing::strayCodes(
        drawnFrom(drawn, entry, harmless, std::string(bbsName.size(), 'x')), form.language);
    // Takes away one copy for each code of the harmless bulletin, not all that are alike: with
    // "|12" twice in the first and once in the second, one is left over and the test fails.
    for (const std::string& code : own) {
      auto at = std::find(stray.begin(), stray.end(), code);
      if (at != stray.end()) stray.erase(at);
    }
    EXPECT_TRUE(stray.empty()) << shown(stray);
    // And the caller still sees every character.
    std::string seen = testing::visibleText(drawnFrom(drawn, entry, lines, bbsName), form.language);
    // A copy, because the pipe case changes it: "CLS@ UN |12" is then looked for with the
    // look-alike in place of its "|".
    for (std::string name : hostile) {
      // A pipe bulletin writes a caller's "|" as its look-alike.
      if (form.language == Language::Pipe) std::replace(name.begin(), name.end(), '|', '\xB3');
      EXPECT_NE(seen.find(name), std::string::npos) << name;
    }
  }
}

TEST(Templates, EachLineOfTheTopAndTheBottomIsFollowedOnItsOwn) {
  // Two lines of the same pieces, the second ending in an "@" before its field.
  Template drawn = templateOf(crlf({"top {{BBS}}", "x @{{BBS}}", "{{NAME}}", "end @{{BBS}}"}));
  // With "CLS@" as the board's name, the second and the last line would read "@CLS@" if the name
  // simply followed the "@". The first line has the same shape but no "@", so what was worked out
  // for it must not be used again for the second.
  std::string written = drawnFrom(drawn, entryWith(Language::Ansi), {line("Bob", "Town")}, "CLS@");
  EXPECT_EQ(written.find("@CLS@"), std::string::npos) << written;
}

TEST(Templates, APageEscapesEveryFieldAndKeepsItsPolicy) {
  std::vector<std::string> history = {line("<script>alert(1)</script>", "a&b \"c\"")};
  OutputFileEntry page = entryWith(Language::Html);
  // The tags are in mixed case on purpose: the policy has to be put in after "<Head>" just as
  // after a tag in small letters.
  std::string withHead = drawnFrom(
      templateOf("<!DOCTYPE html>\n<HTML>\n<Head>\n<title>{{BBS}}</title>\n</head>\n<body>\n"
                 "<p>{{NAME}} {{LOCATION}}</p>\n</body></html>\n"),
      page, history, "<b>");
  EXPECT_EQ(withHead,
            "<!DOCTYPE html>\n<HTML>\n<Head>\n" + std::string(kContentSecurityPolicy) +
                "\n<title>&lt;b&gt;</title>\n</head>\n<body>\n<p>&lt;script&gt;alert(1)&lt;/"
                "script&gt; a&amp;b &quot;c&quot;</p>\n</body></html>\n");
  // A head that sets a policy of its own keeps it alone; a page without a head gets one after the
  // document type.
  std::string own = drawnFrom(
      templateOf("<html><head><meta http-equiv=\"content-security-policy\" content=\"x\">\n"
                 "</head><body>{{NAME}}</body></html>\n"),
      page, history);
  // The template's own policy is just "x", so this text in the page would mean that a second one
  // had been added.
  EXPECT_EQ(own.find("default-src 'none'"), std::string::npos) << own;
  std::string bare = drawnFrom(templateOf("<!doctype html>\n<p>{{NAME}}</p>\n"), page, history);
  // Compares the start of the page alone: the document type has to stay first, with the new head
  // on the line after it.
  EXPECT_EQ(
      bare.rfind("<!doctype html>\n<head>" + std::string(kContentSecurityPolicy) + "</head>", 0),
      0u)
      << bare;
  // A header is no head, and a field in a tag is written quoted wherever it stands.
  std::string header = drawnFrom(
      templateOf("<html><header>{{BBS}}</header>\n<td class={{LOCATION}} {{NAME}}>x</td>\n"
                 "<p title=\"{{BBS}}\"><!-- {{BBS}} --></p>\n"),
      page, {line("a>b", "x onclick=alert(1)")}, "<b>");
  // "<header>" begins with the letters of "<head", yet the policy gets a head of its own before
  // it. The unquoted class value gains quotes, without which the blank in "x onclick=alert(1)"
  // would start a second attribute. In the title, already quoted, and in the comment the text is
  // escaped and no quotes are added.
  EXPECT_EQ(header, "<html>\n<head>" + std::string(kContentSecurityPolicy) +
                        "</head><header>&lt;b&gt;</header>\n"
                        "<td class=\"x onclick=alert(1)\" \"a&gt;b\">x</td>\n"
                        "<p title=\"&lt;b&gt;\"><!-- &lt;b&gt; --></p>\n");
}

}  // namespace
}  // namespace vandrel
