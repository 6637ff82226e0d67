/*
 * Checks reading and writing of text through TextReader and TextWriter, the decoding of UTF-16,
 * and where an append to a file begins. Most readers are fed from memory in pieces of a chosen
 * size, so that line ends, code units and marks fall across reads. The whole-line and writer tests
 * build the expected result by a simpler route and compare it with what the buffered code gives.
 * Only one test uses a real file system.
 */
#include "files/text_file.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "failure/failure.hpp"
#include "support/test_support.hpp"

namespace vandrel {
namespace {

// The default piece is larger than the reader's 128 KiB buffer, so a short text arrives in one
// read. The end is tested before each line because readTextLine fails there.
std::vector<std::string> readAll(const std::string& bytes, std::size_t piece = 1 << 20) {
  TextReader reader(std::make_unique<testing::BytesFile>(bytes, piece));
  std::vector<std::string> lines;
  while (!reader.atEndOfFile()) lines.push_back(reader.readTextLine());
  return lines;
}

using Lines = std::vector<std::string>;

// The name labels a failure. The bytes are a std::string so that a case can hold a NUL, given with
// an explicit length.
struct LineCase {
  const char* name;
  std::string bytes;
  Lines lines;
};

TEST(ReadTextLine, EndsLinesAtCrLfCrOrLf) {
  // In "A\n\rB" the LF ends "A" and the CR then ends an empty line, since only CR LF in that order
  // counts as one end. Literals are split after \x1A where a hex digit follows, which the escape
  // would otherwise swallow.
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
    // With one byte in the buffer no line that has text stands whole in it, so such lines are
    // gathered by collectLine instead of being cut out in place.
    EXPECT_EQ(readAll(c.bytes, 1), c.lines) << "read a byte at a time";
  }
}

TEST(ReadTextLine, LongLinesHaveNoLimitAndCrossRefills) {
  // Longer than the 131,072-byte buffer; in pieces of 65,536 bytes the line is put together from
  // four reads.
  std::string longLine(200000, 'x');
  EXPECT_EQ(readAll(longLine + "\r\nY\r\n", 65536), (Lines{longLine, "Y"}));
  // A CR at the very end of one buffer and its LF at the start of the next are one line end.
  std::string first(65535, 'a');
  // The CR is byte 65,536, the last of the first piece. Were the reader not to refill and look for
  // the LF, an empty line would appear between the two.
  EXPECT_EQ(readAll(first + "\r\nB", 65536), (Lines{first, "B"}));
}

TEST(ReadTextLine, ReadingAtTheEndFailsWith62) {
  // A last line without a line end reads normally; only the read after it fails.
  TextReader reader(std::make_unique<testing::BytesFile>("A", 10));
  EXPECT_EQ(reader.readTextLine(), "A");
  EXPECT_TRUE(reader.atEndOfFile());
  testing::expectFailure(FailureNumber::ReadPastEnd, [&] { reader.readTextLine(); });
}

// How far whole lines reach from the start, taken one at a time: each ends in CR LF before the
// bytes end, holds no CR of its own and is no longer than limit; at most most of them.
std::size_t wholeLinesOneByOne(const std::string& bytes, std::size_t limit, std::size_t most,
                               std::size_t& count) {
  std::size_t at = 0;
  for (count = 0; count < most; ++count) {
    std::size_t lf = bytes.find('\n', at);
    // The test for lf == at comes before the look at lf - 1, which for an LF at the very start
    // would lie outside the string.
    if (lf == std::string::npos || lf == at || bytes[lf - 1] != '\r') break;
    std::size_t length = lf - 1 - at;
    // A CR stands at lf - 1, so the search finds that one or an earlier one, and an earlier one
    // belongs to the line. In "ab\r\r\n" it finds 2, less than 3, and the line is refused.
    if (length > limit || bytes.find('\r', at) < lf - 1) break;
    at = lf + 1;
  }
  return at;
}

TEST(WholeLines, AreTheLinesThatStandWholeOneByOne) {
  constexpr std::size_t kAll = static_cast<std::size_t>(-1);
  auto lines = [](std::size_t count, std::size_t length) {
    std::string all;
    for (std::size_t i = 0; i < count; ++i)
      all += std::string(length, static_cast<char>('a' + i % 26)) + "\r\n";
    return all;
  };
  // Lines of 60 bytes with their ends, 60,000 in all. Even twice that fits the reader's buffer,
  // which matters because nextWholeLines looks no further than one buffer.
  std::string many = lines(1000, 58);
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t limit = kAll, most = kAll;
  };
  std::vector<Case> cases = {
      {"many short lines", many},
      {"the last line without its end", many + "tail"},
      {"a CR at the very end", many + "tail\r"},
      {"a CR of its own in a line", many + "a\rb\r\n" + many},
      {"an LF without its CR", many + "ab\n" + many},
      {"an empty line without its CR", many + "\n" + many},
      {"an LF first", "\n" + many},
      {"CR CR LF", many + "ab\r\r\n" + many},
      {"empty lines", "\r\n\r\n" + many + "\r\n"},
      {"fewer asked for", many, kAll, 10},
      {"one asked for", many, kAll, 1},
      {"lines of the limit", lines(100, 1000), 1000},
      {"a line one past the limit", lines(40, 1000) + lines(1, 1001) + lines(40, 1000), 1000},
      {"a line one past, first", lines(1, 1001) + many, 1000},
      {"long lines under a short limit", lines(50, 300), 1000},
      {"a small limit", lines(50, 20), 10},
      {"no line ends at all", std::string(5000, 'x')},
  };
  // And lines of every length around the blocks the lines are counted in, cut anywhere.
  std::mt19937 random(33);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    while (bytes.size() < 4000) {
      // Every third round draws lengths up to 700, so that whole 240-byte blocks can be without an
      // LF.
      std::uniform_int_distribution<std::size_t> length(0, round % 3 == 0 ? 700 : 80);
      bytes += std::string(length(random), 'x');
      const char* ends[] = {"\r\n", "\r\n", "\r\n", "\r\n", "\r\n", "\r\n", "\n", "\r", "\r\r\n"};
      bytes += ends[random() % std::size(ends)];
    }
    // The cut may fall inside a line, between a CR and its LF, or at 0. There are at least 4,000
    // bytes here, so the remainder is never taken by zero.
    bytes.resize(random() % bytes.size());
    // wholeLinesIn keeps its block count only while (blocksWithout + 2) * 240 - 3 is within the
    // limit, 477 at the least. Limits of 253 and below therefore lead to the line-by-line path,
    // 500 bears no block without an LF, and 1000 bears two in a row.
    const std::size_t limits[] = {kAll, 1000, 500, 253, 252, 80, 5, 0};
    const std::size_t mosts[] = {kAll, kAll, 1, 7};
    cases.push_back({"random", bytes, limits[random() % std::size(limits)],
                     mosts[random() % std::size(mosts)]});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t expectedCount = 0;
    std::size_t reach = wholeLinesOneByOne(c.bytes, c.limit, c.most, expectedCount);
    // One more than the size, so everything comes in one read and the piece is not 0 for empty
    // bytes.
    TextReader reader(std::make_unique<testing::BytesFile>(c.bytes, c.bytes.size() + 1));
    // A value other than 0 shows that the count is set even when no line is taken.
    std::size_t count = 99;
    std::string_view taken = reader.nextWholeLines(c.limit, c.most, count);
    ASSERT_EQ(count, expectedCount) << "limit " << c.limit << ", most " << c.most;
    ASSERT_EQ(taken, std::string_view(c.bytes).substr(0, reach));
  }
}

TEST(ReadChunk, StopsAtCtrlZ) {
  // The pieces are "scen" and then "e\r\n" with the Ctrl-Z; the second chunk is cut before the
  // mark and the next is empty, which ends the loop.
  TextReader reader(std::make_unique<testing::BytesFile>("scene\r\n\x1Atrailer", 4));
  std::string all;
  for (auto chunk = reader.readChunk(); !chunk.empty(); chunk = reader.readChunk()) all += chunk;
  EXPECT_EQ(all, "scene\r\n");
}

// A file that keeps what is written to it and where each write ended.
class WriteEnds : public WritableFile {
 public:
  // The writer owns this object, so the records are kept by reference in the test, where they can
  // be read after closing.
  WriteEnds(std::string& bytes, std::vector<std::size_t>& ends) : bytes_(bytes), ends_(ends) {}
  void write(std::string_view bytes) override {
    bytes_ += bytes;
    ends_.push_back(bytes_.size());
  }
  void sync() override {}
  void close() override {}
  std::uint64_t openedLength() const override { return 0; }

 private:
  std::string& bytes_;
  std::vector<std::size_t>& ends_;
};

TEST(TextWriter, WritesEndWhereTheFileReachesAMultipleOfTheBuffer) {
  std::string written, expected;
  std::vector<std::size_t> ends;
  TextWriter writer(std::make_unique<WriteEnds>(written, ends));
  std::string lines;
  for (int i = 0; i < 5000; ++i)
    lines += "Caller " + std::to_string(i) + std::string(50, ' ') + "\r\n";
  // These 15 bytes shift all that follows off the buffer's boundaries. Of the 200,000 bytes
  // written next, 131,057 fill the first buffer and 68,943 wait in it.
  writer.writeTextLine("a header line");
  expected += "a header line\r\n";
  writer.writeBytes(std::string(200000, 'a'));
  expected += std::string(200000, 'a');
  for (int i = 0; i < 3000; ++i) {
    std::string line = "entry " + std::to_string(i);
    // A refused line leaves the buffer untouched, so writing it again in full repeats nothing.
    if (!writer.bufferTextLine(line)) writer.writeTextLine(line);
    expected += line + "\r\n";
  }
  writer.writeEachLineAfter("@0E@", lines);
  // Every line here ends in LF, so find succeeds each time and the loop moves on.
  for (std::size_t at = 0; at < lines.size();) {
    std::size_t end = lines.find('\n', at) + 1;
    expected += "@0E@" + lines.substr(at, end - at);
    at = end;
  }
  TextReader rest(std::make_unique<testing::BytesFile>(lines, 70000));
  writer.copyRestOf(rest);
  expected += lines;
  writer.writeTextLine(std::string(300000, 'z'));
  expected += std::string(300000, 'z') + "\r\n";
  writer.close();
  EXPECT_EQ(written, expected);
  // The 1,182,687 bytes make nine full writes and a last one of 3,039; the check keeps the loop
  // below from passing on too few.
  ASSERT_GT(ends.size(), 5u);
  ends.pop_back();  // the last write ends where the file ends
  for (std::size_t end : ends) EXPECT_EQ(end % (128 * 1024), 0u) << "a write ends at " << end;
}

TEST(TextWriter, EndsEveryLineWithCrLfAndAppendsOverCtrlZ) {
  testing::TempFolder folder;
  auto fileSystem = makeRealFileSystem();
  TextWriter writer(fileSystem->startReplacing("out.txt", InPlace::Never));
  writer.writeTextLine("one");
  writer.writeTextLine("");
  // All three lines fit in the buffer, so they reach the file only at close().
  writer.writeTextLine(std::string(70000, 'z'));
  writer.close();
  EXPECT_EQ(testing::readFile("out.txt"), "one\r\n\r\n" + std::string(70000, 'z') + "\r\n");

  testing::writeFile("log.txt",
                     "old\r\n\x1A"
                     "junk");
  TextWriter log(fileSystem->openForAppending("log.txt"));
  // The length is that of the file as found, Ctrl-Z and what follows included, although writing
  // begins at byte 5.
  EXPECT_EQ(log.openedLength(), 10u);
  log.writeTextLine("new");
  log.close();
  EXPECT_EQ(testing::readFile("log.txt"), "old\r\nnew\r\n");
}

// The bytes of a file read through readingUtf16AsUtf8, served piece bytes a read.
std::string asUtf8(const std::string& bytes, std::size_t piece) {
  auto file = readingUtf16AsUtf8(std::make_unique<testing::BytesFile>(bytes, piece));
  std::string text;
  // Seven bytes are fewer than the longest case's text, so the reader has to hand out what it
  // holds over several reads.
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
  // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. EF BF BD is U+FFFD,
  // standing for a half without its partner or a unit cut off by the end.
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
    // One byte a read splits the mark itself, three split a code unit behind it, and npos gives
    // the file at once.
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::string::npos}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(piece) + " bytes a read");
      EXPECT_EQ(asUtf8(c.bytes, piece), c.text);
    }
  }
}

TEST(AppendStart, UsesTheFirstCtrlZOfTheLast128Bytes) {
  EXPECT_EQ(appendStart(5, "abcde"), 5u);
  // Of two Ctrl-Z bytes the first counts, at offset 2.
  EXPECT_EQ(appendStart(5,
                        "ab\x1A"
                        "d\x1A"),
            2u);
  // The tail holds the last 128 bytes of a longer file.
  EXPECT_EQ(appendStart(1000, std::string(127, 'x') + "\x1A"), 999u);
}

TEST(AppendStart, SaysWhetherAWriteThereBeginsALine) {
  EXPECT_TRUE(startsALine(0, "", 0)) << "an empty file";
  EXPECT_TRUE(startsALine(6, "{...}\n", 6));
  EXPECT_TRUE(startsALine(7, "{...}\r\n", 7));
  EXPECT_FALSE(startsALine(4, "{\"to", 4)) << "a line a crash left without its end";
  // Over a Ctrl-Z, what stands before it counts.
  EXPECT_TRUE(startsALine(8, "line\r\n\x1A\x1A", 6));
  // The write would begin at 4, right after the "e", so it would continue that line.
  EXPECT_FALSE(startsALine(5, "line\x1A", 4));
}

}  // namespace
}  // namespace vandrel
