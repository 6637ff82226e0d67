// The guides hold to what the program says and knows: the manual and the README list every switch
// and option, and the README explains every text the screen can show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/drop_file_formats.hpp"
#include "config/switches.hpp"
#include "console/screen_texts.hpp"
#include "run/command_line.hpp"
#include "support/test_support.hpp"
#include "text/cp437.hpp"

namespace vandrel {
namespace {

const std::string kSource = VANDREL_SOURCE_DIR;

std::string trimmed(const std::string& text) {
  std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

// The text as groff source writes it: a dash as "\-".
std::string inGroff(std::string_view text) {
  std::string source;
  for (char c : text) source += c == '-' ? std::string("\\-") : std::string(1, c);
  return source;
}

TEST(Docs, TheManualAndTheReadmeListEverySwitchAndOption) {
  std::string manual = testing::readFile(kSource + "/man/vandrel.1");
  std::string readme = testing::readFile(kSource + "/README.md");
  for (const OutFileSwitch& known : kOutFileSwitches) {
    EXPECT_TRUE(testing::contains(manual, ".B " + std::string(known.word)))
        << "the manual does not list " << known.word;
    EXPECT_TRUE(testing::contains(readme, "`" + std::string(known.word) + "`"))
        << "the README does not list " << known.word;
  }
  for (const CommandOption& option : kCommandOptions) {
    EXPECT_TRUE(testing::contains(manual, inGroff(option.word)))
        << "the manual does not list " << option.word;
    EXPECT_TRUE(testing::contains(readme, std::string(option.word)))
        << "the README does not list " << option.word;
  }
  for (const ScreenBytesName& screen : kScreenBytesNames) {
    std::string name(screen.name);
    EXPECT_TRUE(testing::contains(manual, ".B " + name)) << "the manual does not list " << name;
    EXPECT_TRUE(testing::contains(readme, "`--screen=" + name + "`"))
        << "the README does not list --screen=" << name;
  }
}

TEST(Docs, TheManualAndTheReadmeSayHowEveryDropFileIsRead) {
  std::string manual = testing::readFile(kSource + "/man/vandrel.1");
  std::string readme = testing::readFile(kSource + "/README.md");
  for (const DropFileFormat& format : kDropFileFormats) {
    std::string name(format.name);
    if (std::size_t mark = name.find('?'); mark != std::string::npos) name.replace(mark, 1, "n");
    std::string inManual =
        name.find('n') == std::string::npos
            ? ".B " + name
            : ".BI " + name.substr(0, name.find('n')) + " n " + name.substr(name.find('n') + 1);
    EXPECT_TRUE(testing::contains(manual, inManual)) << "the manual does not list " << name;
    EXPECT_TRUE(testing::contains(readme, "| `" + name + "` |"))
        << "the README's table does not list " << name;
  }
}

TEST(Docs, TheReadmeExplainsEveryTextOfTheScreen) {
  std::string readme = testing::readFile(kSource + "/README.md");
  for (const ScreenText& text : kScreenTexts) {
    std::string shown = cp437ToUtf8(trimmed(std::string(text.text)));
    if (shown.empty()) continue;
    EXPECT_TRUE(testing::contains(readme, shown))
        << "the README does not explain \"" << shown << "\"";
  }
}

TEST(Docs, ThePackagesChangelogBeginsWithTheProgramsVersion) {
  std::string changelog = testing::readFile(kSource + "/packaging/changelog");
  EXPECT_EQ(changelog.rfind("vandrel (" VANDREL_VERSION "-", 0), 0u)
      << changelog.substr(0, changelog.find('\n'));
}

}  // namespace
}  // namespace vandrel
