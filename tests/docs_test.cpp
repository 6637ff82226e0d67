// The guides hold to what the program says and knows: every text its screen can show is explained
// in the README.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "primitives/cp437.hpp"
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
