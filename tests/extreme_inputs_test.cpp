// Inputs of extreme size and content through the real binary: each ends as any other input
// does, without a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/binary_test.hpp"
#include "support/run_fixture.hpp"

namespace vandrel {
namespace {

namespace fs = std::filesystem;
using testing::contains;
using testing::crlf;
using testing::readFile;
using testing::writeFile;

class ExtremeInputs : public testing::BinaryTest {};

// Memory a run may take whatever its input, the program and the C library included.
constexpr long kLimitKiB = 16 * 1024;

// Wine and the sanitizers add memory of their own to the process, so a peak measured under them
// says nothing about the program's own use.
bool measuresMemory() {
  return !testing::underWine() && !testing::sanitized();
}

// Writes a file of count bytes c with the lines before and after it, a chunk at a time.
void writeHugeLine(const std::string& path, const std::string& before, char c, std::size_t count,
                   const std::string& after) {
  // Binary mode keeps the CR LF in before and after as given on every platform.
  std::ofstream file(path, std::ios::binary);
  file << before;
  std::string chunk(1 << 20, c);
  for (std::size_t left = count; left > 0;) {
    // The last write is cut to what is left, so exactly count bytes are written even when count is
    // not a multiple of the 1 MiB chunk.
    std::size_t n = std::min(left, chunk.size());
    file.write(chunk.data(), static_cast<std::streamsize>(n));
    left -= n;
  }
  file << after;
}

TEST_F(ExtremeInputs, AHundredMegabyteHistoryLineIsCutToWhatABulletinShows) {
  writeFile(folder.file("KELVORIN.CFG"), crlf({"OUTFILE=A.TXT", "OUTFILE=B.TXT /@CODE /NODE"}));
  writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
  writeHugeLine(folder.file("KELVORIN.1"), "", 'h', 100 * 1024 * 1024, "\r\nlast\r\n");
  writeFile(folder.file("KELVORIN.2"), "short\r\n");
  auto result = vandrel();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.output.find("All done!"), std::string::npos) << result.output;
  if (measuresMemory()) {
    EXPECT_LT(result.peakKiB, kLimitKiB);
  }
  std::string plain = readFile(folder.file("KELVORIN.1"));
  // The new entry comes first, the huge line keeps its first 1000 characters, and the short line
  // after it survives, so the rest of the long line was skipped and not taken for further lines.
  EXPECT_EQ(plain, testing::kAdaPlainEntry + "\r\n" + std::string(1000, 'h') + "\r\nlast\r\n");
  std::string bulletin = readFile(folder.file("A.TXT"));
  // This has to stop the test: with a shorter bulletin the unsigned subtraction below would wrap
  // round and substr would throw.
  ASSERT_GT(bulletin.size(), plain.size());
  EXPECT_EQ(bulletin.substr(bulletin.size() - plain.size()), plain)
      << "the data lines are the history";
}

TEST_F(ExtremeInputs, AGigabyteDropFileLineIsCutAndTheRunStaysSmall) {
  constexpr std::size_t kGigabyte = std::size_t{1} << 30;
  if (fs::space(folder.path()).available < 3 * kGigabyte) GTEST_SKIP() << "needs 3 GB of disk";
  writeFile(folder.file("KELVORIN.CFG"), crlf({"OUTFILE=A.TXT /NODE"}));
  std::vector<std::string> lines(15, "0");
  lines[3] = "2";
  lines[9] = "Ada Lovelace";
  // The first ten lines, up to the name at index 9, go before the huge line, which takes the place
  // of index 10. The rest resumes at index 11, after the CR LF that ends the huge line.
  std::string before = crlf(std::vector<std::string>(lines.begin(), lines.begin() + 10));
  std::string after = "\r\n" + crlf(std::vector<std::string>(lines.begin() + 11, lines.end()));
  writeHugeLine(folder.file("DOOR.SYS"), before, 'l', kGigabyte, after);
  auto result = vandrel();
  EXPECT_TRUE(contains(result.output, "All done!")) << result.output.substr(0, 400);
  if (measuresMemory()) {
    EXPECT_LT(result.peakKiB, kLimitKiB);
  }
  // Gives the gigabyte back before the remaining checks. The checks above are EXPECT, so this is
  // reached even when they fail.
  fs::remove(folder.file("DOOR.SYS"));
  std::string node = readFile(folder.file("KELVORIN.2"));
  // The fixed columns take 50 characters and the cut text 950, which together make the 1000 of a
  // full history line.
  EXPECT_EQ(node, testing::kAdaNodeEntry.substr(0, 50) + std::string(950, 'l') + "\r\n");
  EXPECT_TRUE(contains(readFile(folder.file("A.TXT")), std::string(950, 'l') + "\r\n"));
}

TEST_F(ExtremeInputs, TenMegabyteDropFileLinesEndThroughTheTrap) {
  writeFile(folder.file("KELVORIN.CFG"), "OUTFILE=A.TXT\r\n");
  std::vector<std::string> lines(20, std::string(10 * 1024 * 1024, 'd'));
  writeFile(folder.file("DOOR.SYS"), crlf(lines));
  auto result = vandrel();
  EXPECT_EQ(result.exitCode, 0);
  // The name is far over its 28 characters.
  EXPECT_EQ(readFile(folder.file("KELVORIN.ERR")),
            "Error  5  occurred at 09:05:00 on 03-07-2026!!\r\n"
            "  the caller's name has 950 characters, a history entry holds 28\r\n");
  // The name is refused before any history is created.
  EXPECT_FALSE(testing::pathExists(folder.file("KELVORIN.1")));
}

TEST_F(ExtremeInputs, NulAndCodePageBytesEverywhere) {
  std::string high;
  for (int b = 0x80; b <= 0xFF; ++b) high += static_cast<char>(b);
  // Built by count, because the literal "\0" would convert to an empty string.
  std::string nul(1, '\0');
  writeFile(folder.file("KELVORIN.CFG"), "BBSNAME=" + high.substr(0, 20) + nul + "\x1b[2J" +
                                             "\r\n" + nul + "OUTFILE=A.TXT" + nul + " /NODE\r\n");
  std::vector<std::string> door(15, nul + high.substr(40, 10) + nul);
  door[9] = "J" + nul + "\x82r\xF4me " + nul + "\x1b]0;x\x07";  // name with NUL and escapes
  door[3] = nul + "7" + nul;
  writeFile(folder.file("DOOR.SYS"), crlf(door));
  writeFile(folder.file("KELVORIN.1"), nul + high + "\r\n" + nul);
  writeFile(folder.file("KELVORIN.2"), high + nul + "\r\n");
  auto result = vandrel();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.output.find("All done!"), std::string::npos) << result.output;
  // The escape sequence in BBSNAME= and the one in the caller's name must both be kept off the
  // screen.
  EXPECT_EQ(result.output.find('\x1b'), std::string::npos) << "no escape reaches the output";
  std::string node = readFile(folder.file("KELVORIN.2"));
  // The caller's control bytes never enter a history: each is a blank there.
  std::string name = "J\x82r\xF4me  ]0;x ";
  // NUL bytes vanish, while ESC and BEL each become a blank. So "me", a blank, NUL, ESC and "]"
  // turn into "me", two blanks and "]", and the result is padded to the 28 columns of the name.
  name.resize(28, ' ');
  EXPECT_EQ(node.substr(0, 28), name);
  EXPECT_EQ(node.substr(43, 7), " 7     ");
  // The older entry moves to the second line with its high bytes intact and without its NUL.
  EXPECT_EQ(node.substr(node.find("\r\n") + 2), high + "\r\n");
  // The bulletin, unlike the screen, keeps the escape sequence of BBSNAME=; only the NUL before it
  // is gone.
  EXPECT_NE(readFile(folder.file("A.TXT")).find(high.substr(0, 20) + "\x1b[2J \xB3"),
            std::string::npos);
}

}  // namespace
}  // namespace vandrel
