// The JSON feed of the last callers through the real binary, read back by a real JSON parser
// (jq): its callers are the plain bulletin's lines, hostile names included.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "history/entries.hpp"
#include "support/binary_test.hpp"
#include "support/code_checks.hpp"
#include "support/run_fixture.hpp"
#include "support/sweeps.hpp"
#include "support/test_support.hpp"
#include "text/cp437.hpp"

namespace vandrel {
namespace {

using testing::contains;
using testing::crlf;
using testing::readFile;
using testing::writeFile;

// A JSON string as jq -r prints a value of it, by the columns of the history line.
std::string column(const std::string& line, std::size_t from, std::size_t width) {
  std::string text = from < line.size() ? line.substr(from, width) : "";
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

class Feed : public testing::BinaryTest {
 protected:
  void SetUp() override {
    testing::BinaryTest::SetUp();
    if (IsSkipped()) return;
    if (std::system("command -v jq >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "jq is not installed (Debian package jq)";
    }
  }
  // What jq prints for the filter over the file, one value a line.
  std::string jq(const std::string& filter, const std::string& file) {
    return testing::runCommand(folder.path(), {"jq", "-r", filter, file}, "").output;
  }
};

TEST_F(Feed, TheFeedsCallersAreTheBulletinsLines) {
  writeFile(folder.file("KELVORIN.CFG"),
            crlf({"BBSNAME=The \"Quoted\" \\ Board", "OUTFILE=PLAIN.TXT", "OUTFILE=NODE.TXT /NODE",
                  "OUTFILE=last.json /JSON", "OUTFILE=nodes.json /JSON /NODE /@CLS /@PAUSE",
                  "OUTFILE=FEED.RIP /JSON"}));
  writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada \"The\" Lovelace", "Media\\PA", "2"));
  // Old lines with quotes, backslashes, control bytes, code page 437 letters and markup.
  auto old = [](const std::string& name, const std::string& node, const std::string& from) {
    return testing::historyLine(
        {.name = name, .from = from, .node = node.empty() ? std::nullopt : std::optional(node)});
  };
  writeFile(folder.file("KELVORIN.1"),
            crlf({old("J\x81rgen \x1b[2J", "", "K\x94ln \x01L"), old("</script>", "", "a\"b\\c"),
                  "a line of another layout", ""}));
  writeFile(folder.file("KELVORIN.2"), crlf({old("Bob", "7", "Town")}));
  auto result = vandrel();
  ASSERT_TRUE(contains(result.output, "All done!")) << result.output;
  EXPECT_TRUE(testing::pathExists(folder.file("last.json"))) << "made in the case it is written";
  for (const char* feed : {"last.json", "nodes.json", "FEED.RIP"}) {
    SCOPED_TRACE(feed);
    EXPECT_EQ(testing::jsonProblem(readFile(folder.file(feed))), "");
  }
  EXPECT_EQ(jq(".bbs", "last.json"), "The \"Quoted\" \\ Board\n");
  EXPECT_EQ(jq(".updated", "last.json"), "2026-03-07T09:05:00+00:00\n");
  EXPECT_EQ(readFile(folder.file("FEED.RIP")).rfind("{", 0), 0u) << "a feed gets no RIP scene";
  EXPECT_EQ(readFile(folder.file("nodes.json")).find("@CLS@"), std::string::npos);

  struct Pair {
    const char* feed;
    const char* bulletin;
    bool node;
  };
  for (const Pair& pair :
       {Pair{"last.json", "PLAIN.TXT", false}, Pair{"nodes.json", "NODE.TXT", true}}) {
    SCOPED_TRACE(pair.feed);
    std::vector<std::string> listed = testing::listedIn(readFile(folder.file(pair.bulletin)));
    std::string filter =
        std::string(".callers[] | .name, .time, .date, .location") + (pair.node ? ", .node" : "");
    std::vector<std::string> values = testing::linesOf(jq(filter, pair.feed));
    std::size_t fields = pair.node ? 5 : 4;
    ASSERT_EQ(values.size(), listed.size() * fields);
    for (std::size_t i = 0; i < listed.size(); ++i) {
      SCOPED_TRACE(listed[i]);
      const std::string& line = listed[i];
      std::size_t from = pair.node ? 50 : 43;
      std::vector<std::string> expected = {column(line, 0, 28), column(line, 28, 5),
                                           column(line, 36, 5),
                                           from < line.size() ? line.substr(from) : ""};
      if (pair.node) expected.push_back(column(line, 44, 6));
      for (std::size_t k = 0; k < fields; ++k) {
        // The feed holds the text's characters, decoded from code page 437; jq prints a
        // control character as it is.
        std::string decoded;
        for (char c : expected[k]) {
          bool control = static_cast<unsigned char>(c) < 0x20;
          decoded += control ? std::string(1, c) : cp437ToUtf8(std::string(1, c));
        }
        EXPECT_EQ(values[i * fields + k], decoded);
      }
    }
  }
}

}  // namespace
}  // namespace vandrel
