// A bulletin as a terminal shows it: the colour codes of each language as ANSI colours.
#include "run/show.hpp"

#include <gtest/gtest.h>

#include "bulletin/languages.hpp"

namespace vandrel {
namespace {

OutputFileEntry entryIn(std::optional<Language> language) {
  OutputFileEntry entry;
  entry.fileName = "B.TXT";
  entry.language = language;
  return entry;
}

TEST(TerminalView, EachLanguagesCodesBecomeTheTerminalsColours) {
  const std::string cyan = ansiColour(0x0B);  // light cyan on black
  struct Case {
    std::optional<Language> language;
    std::string bulletin;
    std::string shown;
  };
  const Case cases[] = {
      {Language::At, "@CLS@\r\n@0B@Ada\xB3\r\n@PAUSE@\r\n",
       "\x1b[2J\x1b[H\r\n" + cyan + "Ada\xE2\x94\x82\r\n\r\n\x1b[0m"},
      {Language::Pipe, "|CL|11Ada|PA", "\x1b[2J\x1b[H" + cyan + "Ada\x1b[0m"},
      {Language::CtrlA,
       "\x01L\x01N\x01"
       "C\x01HAda\x01P",
       "\x1b[2J\x1b[H" + ansiColour(0x07) + ansiColour(0x03) + cyan + "Ada\x1b[0m"},
      {Language::Ansi, "\x1b[1;36mAda\xB3\x1b[0m", "\x1b[1;36mAda\xE2\x94\x82\x1b[0m\x1b[0m"},
      // Plain text has no codes: what looks like one is text.
      {std::nullopt, "@0B@Ada", "@0B@Ada"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bulletin);
    EXPECT_EQ(terminalView(c.bulletin, entryIn(c.language), ScreenBytes::Utf8), c.shown);
  }
  // A terminal that reads code page 437 gets its bytes as they are.
  EXPECT_EQ(terminalView("Ada\xB3", entryIn(std::nullopt), ScreenBytes::Cp437), "Ada\xB3");
}

}  // namespace
}  // namespace vandrel
