// The guides hold to what the program says and knows: the manual and the README list every switch
// and option, and the README explains every text the screen can show.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "config/drop_file_formats.hpp"
#include "config/switches.hpp"
#include "primitives/cp437.hpp"
#include "run/command_line.hpp"
#include "support/test_support.hpp"

namespace vandrel {
namespace {

const std::string kSource = VANDREL_SOURCE_DIR;

// The string literals of a source file, their escapes turned into bytes.
std::vector<std::string> literalsOf(const std::string& source) {
  std::vector<std::string> literals;
  static const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
  for (std::sregex_iterator at(source.begin(), source.end(), literal), end; at != end; ++at) {
    std::string escaped = (*at)[1].str(), bytes;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
      if (escaped[i] != '\\') {
        bytes += escaped[i];
      } else if (escaped[i + 1] == 'x') {
        bytes += static_cast<char>(std::stoi(escaped.substr(i + 2, 2), nullptr, 16));
        i += 3;
      } else {
        bytes += escaped[++i];
      }
    }
    literals.push_back(bytes);
  }
  return literals;
}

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
  std::vector<std::string> texts =
      literalsOf(testing::readFile(kSource + "/src/console/screen_texts.hpp"));
  ASSERT_GT(texts.size(), 15u);
  for (const std::string& text : texts) {
    std::string shown = cp437ToUtf8(trimmed(text));
    if (shown.empty()) continue;
    EXPECT_TRUE(testing::contains(readme, shown))
        << "the README does not explain \"" << shown << "\"";
  }
}

}  // namespace
}  // namespace vandrel
