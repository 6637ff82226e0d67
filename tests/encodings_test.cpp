// Every name and text read as its writer meant it, through the real binary: a configuration saved
// in UTF-8 names folders and files as written while its texts go into the bulletins in code page
// 437, a drop file written in UTF-8 gives the caller's name right, and a configuration of any size
// is read a line at a time.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/binary_test.hpp"
#include "support/run_fixture.hpp"
#include "support/test_support.hpp"

namespace vandrel {
namespace {

namespace fs = std::filesystem;
using testing::contains;
using testing::crlf;
using testing::readFile;
using testing::writeFile;

class Encodings : public testing::BinaryTest {};

TEST_F(Encodings, AUtf8ConfigurationNamesItsFoldersAndFilesAsWritten) {
  // Names in UTF-8: "Geschichte-ü", "café", "Übersicht.txt".
  const std::string history = "Geschichte-\xC3\xBC", cafe = "caf\xC3\xA9",
                    overview =
                        "\xC3\x9C"
                        "bersicht.txt";
  fs::create_directory(folder.file(history));
  fs::create_directory(folder.file(cafe));
  writeFile(folder.file(overview), "old\r\n");
  writeFile(folder.file("KELVORIN.CFG"),
            crlf({"BBSNAME=Caf\xC3\xA9 Z\xC3\xBCrich", "HISTORYDIR=" + folder.file(history),
                  "OUTFILE=" + folder.file(cafe) + "/bull1.txt", "OUTFILE=" + overview + " /NODE",
                  "EXCLUDE=J\xC3\xBCrgen M\xC3\xBCller"}));
  writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
  auto check = vandrel({"--check"});
  EXPECT_FALSE(contains(check.output, "does not exist")) << check.output;
  EXPECT_EQ(check.exitCode, 0) << check.output;
  auto result = vandrel();
  ASSERT_TRUE(contains(result.output, "All done!")) << result.output;
  EXPECT_EQ(readFile(folder.file(history + "/KELVORIN.1")).rfind("Ada Lovelace", 0), 0u);
  std::string bulletin = readFile(folder.file(cafe + "/bull1.txt"));
  // The BBS name goes into the bulletin in code page 437: é is 0x82, ü is 0x81.
  EXPECT_TRUE(contains(bulletin, "Last Callers to Caf\x82 Z\x81rich")) << bulletin;
  EXPECT_TRUE(contains(readFile(folder.file(overview)), "Ada Lovelace"));
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    std::string name = entry.path().filename().string();
    EXPECT_EQ(name.find('\x9A'), std::string::npos) << "a file named in code page 437: " << name;
  }
  // The configuration's own name on the command line, as written too.
  fs::rename(folder.file("KELVORIN.CFG"), folder.file("Konfiguration-\xC3\xA4.cfg"));
  writeFile(folder.file("DOOR.SYS"), testing::doorSys("Grace Hopper"));
  auto named = vandrel({"Konfiguration-\xC3\xA4.cfg"});
  EXPECT_TRUE(contains(named.output, "All done!")) << named.output;
}

TEST_F(Encodings, ADropFileWrittenInUtf8GivesTheCallersNameInCodePage437) {
  writeFile(folder.file("KELVORIN.CFG"),
            crlf({"EXCLUDE=Sysop", "OUTFILE=B.TXT", "OUTFILE=N.TXT /NODE /@CODE"}));
  // A drop file of a board on Linux: "Jürgen Müller" from "Zürich" in UTF-8.
  writeFile(folder.file("DOOR.SYS"),
            testing::doorSys("J\xC3\xBCrgen M\xC3\xBCller", "Z\xC3\xBCrich", "1"));
  auto result = vandrel();
  ASSERT_TRUE(contains(result.output, "All done!")) << result.output;
  std::string plain = readFile(folder.file("KELVORIN.1"));
  EXPECT_EQ(plain.substr(0, 28), "J\x81rgen M\x81ller" + std::string(15, ' ')) << plain;
  EXPECT_TRUE(contains(plain, "Z\x81rich\r\n"));
  EXPECT_TRUE(contains(readFile(folder.file("B.TXT")), "J\x81rgen M\x81ller"));

  // The same name excluded, written in UTF-8 in the configuration or in code page 437.
  for (const char* exclude :
       {"EXCLUDE=J\xC3\xBCrgen M\xC3\xBCller", "EXCLUDE=J\x81rgen M\x81ller"}) {
    writeFile(folder.file("KELVORIN.CFG"), crlf({std::string(exclude), "OUTFILE=B.TXT"}));
    auto excluded = vandrel();
    EXPECT_TRUE(contains(excluded.output, "Person marked as 'EXCLUDE'..")) << excluded.output;
  }
  // A line in code page 437 stays as it is.
  writeFile(folder.file("KELVORIN.CFG"), crlf({"OUTFILE=B.TXT"}));
  writeFile(folder.file("DOOR.SYS"), testing::doorSys("J\x81rgen", "K\x94ln", "1"));
  auto cp437 = vandrel();
  ASSERT_TRUE(contains(cp437.output, "All done!")) << cp437.output;
  EXPECT_EQ(readFile(folder.file("KELVORIN.1")).substr(0, 6), "J\x81rgen");
}

TEST_F(Encodings, TheNodeIsCleanedAndATabEndsABulletinsName) {
  writeFile(folder.file("KELVORIN.CFG"), crlf({"OUTFILE=N.TXT\t/NODE"}));
  writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace", "Media, PA", "\x1b[31m"));
  auto result = vandrel();
  ASSERT_TRUE(contains(result.output, "All done!")) << result.output;
  std::string node = readFile(folder.file("KELVORIN.2"));
  EXPECT_EQ(node.substr(43, 7), "  [31m ") << node;
  EXPECT_EQ(node.find('\x1b'), std::string::npos);
  std::string bulletin = readFile(folder.file("N.TXT"));
  EXPECT_TRUE(contains(bulletin, "NODE  WHERE FROM")) << "the switch after the tab counts";
  EXPECT_EQ(bulletin.find('\x1b'), std::string::npos);
}

TEST_F(Encodings, AConfigurationOfAnySizeIsReadALineAtATime) {
  if (testing::underWine() || testing::sanitized()) {
    GTEST_SKIP() << "the memory of wine and of the sanitizers is their own";
  }
  writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
  constexpr long kLimitKiB = 16 * 1024;
  // A hundred megabytes without a line end: an unknown line, and one that begins with a key.
  for (const std::string& start : {std::string("x"), std::string("OUTFILE=B.TXT /NODE ")}) {
    SCOPED_TRACE(start);
    writeFile(folder.file("KELVORIN.CFG"), start + std::string(100 * 1024 * 1024, 'x'));
    auto run = vandrel();
    EXPECT_TRUE(contains(run.output, "Unknown Line: ")) << run.output.substr(0, 300);
    EXPECT_LT(run.output.size(), 1000u) << "the line is shown cut to its status line";
    EXPECT_LT(run.peakKiB, kLimitKiB);
    auto check = vandrel({"--check"});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_LT(check.output.size(), 2000u);
    EXPECT_LT(check.peakKiB, kLimitKiB);
    EXPECT_FALSE(testing::pathExists(folder.file("B.TXT")));
  }
  // A BBS name may run on as long as it likes: its first 50 characters count.
  writeFile(folder.file("KELVORIN.CFG"),
            "OUTFILE=B.TXT\r\nBBSNAME=Long" + std::string(50 * 1024 * 1024, 'n') + "\r\n");
  auto named = vandrel();
  EXPECT_TRUE(contains(named.output, "All done!")) << named.output.substr(0, 300);
  EXPECT_LT(named.peakKiB, kLimitKiB);
  EXPECT_TRUE(contains(readFile(folder.file("B.TXT")),
                       "Last Callers to Long" + std::string(46, 'n') + " \xB3"));
}

}  // namespace
}  // namespace vandrel
