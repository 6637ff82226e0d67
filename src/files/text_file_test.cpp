#include "files/text_file.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "failure/failure.hpp"
#include "support/test_support.hpp"

namespace vandrel {
namespace {

std::vector<std::string> readAll(const std::string& bytes, std::size_t piece = 1 << 20) {
  TextReader reader(std::make_unique<testing::BytesFile>(bytes, piece));
  std::vector<std::string> lines;
  while (!reader.atEndOfFile()) lines.push_back(reader.readTextLine());
  return lines;
}

using Lines = std::vector<std::string>;

struct LineCase {
  const char* name;
  std::string bytes;
  Lines lines;
};

TEST(ReadTextLine, EndsLinesAtCrLfCrOrLf) {
  const LineCase cases[] = {
      {"crlf", "A\r\nB\r\n", {"A", "B"}},
      {"bare cr", "A\rB\r", {"A", "B"}},
      {"bare lf", "A\nB\n", {"A", "B"}},
      {"mixed", "A\r\nB\nC\rD", {"A", "B", "C", "D"}},
      {"empty lines", "\r\n\r\nX\r\n", {"", "", "X"}},
      {"lf then cr", "A\n\rB", {"A", "", "B"}},
      {"nul dropped", std::string("A\0B\r\n", 5), {"AB"}},
      {"ctrl-z ends the file",
       "A\r\n\x1A"
       "B\r\n",
       {"A"}},
      {"ctrl-z inside a line",
       "AB\x1A"
       "CD\r\n",
       {"AB"}},
      {"last line without end", "A\r\nB", {"A", "B"}},
      {"nothing", "", {}},
      {"only ctrl-z", "\x1A", {}},
      {"tab and cp437 kept", "\tx\xCD\r\n", {"\tx\xCD"}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readAll(c.bytes), c.lines);
    EXPECT_EQ(readAll(c.bytes, 1), c.lines) << "read a byte at a time";
  }
}

TEST(ReadTextLine, LongLinesHaveNoLimitAndCrossRefills) {
  std::string longLine(200000, 'x');
  EXPECT_EQ(readAll(longLine + "\r\nY\r\n", 65536), (Lines{longLine, "Y"}));
  // A CR at the very end of one buffer and its LF at the start of the next are one line end.
  std::string first(65535, 'a');
  EXPECT_EQ(readAll(first + "\r\nB", 65536), (Lines{first, "B"}));
}

TEST(ReadTextLine, ReadingAtTheEndFailsWith62) {
  TextReader reader(std::make_unique<testing::BytesFile>("A", 10));
  EXPECT_EQ(reader.readTextLine(), "A");
  EXPECT_TRUE(reader.atEndOfFile());
  testing::expectFailure(FailureNumber::ReadPastEnd, [&] { reader.readTextLine(); });
}

TEST(ReadChunk, StopsAtCtrlZ) {
  TextReader reader(std::make_unique<testing::BytesFile>("scene\r\n\x1Atrailer", 4));
  std::string all;
  for (auto chunk = reader.readChunk(); !chunk.empty(); chunk = reader.readChunk()) all += chunk;
  EXPECT_EQ(all, "scene\r\n");
}

TEST(TextWriter, EndsEveryLineWithCrLfAndAppendsOverCtrlZ) {
  testing::TempFolder folder;
  auto fileSystem = makeRealFileSystem();
  TextWriter writer(fileSystem->startReplacing("out.txt", InPlace::Never));
  writer.writeTextLine("one");
  writer.writeTextLine("");
  writer.writeTextLine(std::string(70000, 'z'));
  writer.close();
  EXPECT_EQ(testing::readFile("out.txt"), "one\r\n\r\n" + std::string(70000, 'z') + "\r\n");

  testing::writeFile("log.txt",
                     "old\r\n\x1A"
                     "junk");
  TextWriter log(fileSystem->openForAppending("log.txt"));
  EXPECT_EQ(log.openedLength(), 10u);
  log.writeTextLine("new");
  log.close();
  EXPECT_EQ(testing::readFile("log.txt"), "old\r\nnew\r\n");
}

// The bytes of a file read through readingUtf16AsUtf8, served piece bytes a read.
std::string asUtf8(const std::string& bytes, std::size_t piece) {
  auto file = readingUtf16AsUtf8(std::make_unique<testing::BytesFile>(bytes, piece));
  std::string text;
  char buffer[7];
  for (std::size_t got; (got = file->read(buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  return text;
}

TEST(Utf16, TextBehindAByteOrderMarkIsReadAsUtf8AndAnyOtherAsItIs) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"little-endian",
       std::string("\xFF\xFE"
                   "A\0\r\0\n\0\xFC\0",
                   10),
       "A\r\n\xC3\xBC"},
      {"big-endian", std::string("\xFE\xFF\0A\x20\xAC", 6), "A\xE2\x82\xAC"},
      {"a pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80"},
      {"a lone half",
       std::string("\xFF\xFE\x3D\xD8"
                   "A\0",
                   6),
       "\xEF\xBF\xBD"
       "A"},
      {"a byte cut off",
       std::string("\xFF\xFE"
                   "A\0B",
                   5),
       "A\xEF\xBF\xBD"},
      {"only the mark", "\xFF\xFE", ""},
      {"no mark", "DOOR.SYS\r\n\xFF\xFE", "DOOR.SYS\r\n\xFF\xFE"},
      {"one byte", "x", "x"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::string::npos}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(piece) + " bytes a read");
      EXPECT_EQ(asUtf8(c.bytes, piece), c.text);
    }
  }
}

TEST(AppendStart, UsesTheFirstCtrlZOfTheLast128Bytes) {
  EXPECT_EQ(appendStart(5, "abcde"), 5u);
  EXPECT_EQ(appendStart(5,
                        "ab\x1A"
                        "d\x1A"),
            2u);
  // The tail holds the last 128 bytes of a longer file.
  EXPECT_EQ(appendStart(1000, std::string(127, 'x') + "\x1A"), 999u);
}

}  // namespace
}  // namespace vandrel
