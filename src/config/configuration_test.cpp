/*
 * Feeds whole configurations, given as byte strings, to readConfiguration as a run reads them, and
 * checks how the reading ends and what it leaves in the Configuration. The tests go through
 * readText, which returns both together with the line the run stopped at. Plain tests cover line
 * ends, trimming, text encoding and unknown lines, while a parameterized suite covers the values
 * NUMKEEP= accepts.
 */
#include "config/configuration.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "failure/failure.hpp"
#include "support/test_support.hpp"
#include "text/text.hpp"

namespace vandrel {
namespace {

struct Read {
  ConfigurationEnd end;
  Configuration config;
  std::string unknownLine;
};

// Starts from a new Configuration on each call, as readConfiguration requires, so a test that
// assigns to the same Read twice carries nothing over. The mode is left at Run, so reading stops
// at the first line a run cannot take.
Read readText(const std::string& bytes) {
  TextReader reader(std::make_unique<testing::BytesFile>(bytes));
  Read result;
  ConfigurationRead read = readConfiguration(reader, result.config);
  result.end = read.end;
  result.unknownLine = read.stopLine;
  return result;
}

TEST(ReadConfiguration, StopsAtTheFirstBlankLineOrTheEnd) {
  Read read = readText("OUTFILE=A.TXT\r\n   \r\nNUMKEEP=5\r\n");
  EXPECT_EQ(read.end, ConfigurationEnd::Complete);
  EXPECT_EQ(read.config.numKeep, std::nullopt)
      << "the NUMKEEP line after the blank one is never read";

  read = readText("BBSNAME=X\r\nNUMKEEP=7\r\nOUTFILE=A.TXT");
  EXPECT_EQ(read.end, ConfigurationEnd::Complete);
  EXPECT_EQ(read.config.numKeep, 7);

  // Four ways to end without a bulletin; an OUTFILE= with no value counts as one, since
  // parseOutputFile returns before it adds an entry.
  EXPECT_EQ(readText("").end, ConfigurationEnd::NoOutputFile);
  EXPECT_EQ(readText("\r\nOUTFILE=A.TXT\r\n").end, ConfigurationEnd::NoOutputFile);
  EXPECT_EQ(readText("BBSNAME=X\r\n").end, ConfigurationEnd::NoOutputFile);
  EXPECT_EQ(readText("OUTFILE=\r\n").end, ConfigurationEnd::NoOutputFile);
  // The byte 1A ends the text as it did under DOS, so the BBSNAME= after it is not read. The
  // literal is split because the B would otherwise be taken as a further hex digit.
  EXPECT_EQ(readText("OUTFILE=A.TXT\r\n\x1A"
                     "BBSNAME=never\r\n")
                .config.bbsName,
            "");
}

TEST(ReadConfiguration, ReadsLfLinesLikeCrLfLines) {
  Read read = readText("BBSNAME=Linux Board\nNUMKEEP=3\nOUTFILE=A.TXT /NODE\nOUTFILE=B.RIP\n");
  EXPECT_EQ(read.end, ConfigurationEnd::Complete);
  EXPECT_EQ(read.config.bbsName, "Linux Board");
  EXPECT_EQ(read.config.numKeep, 3);
  ASSERT_EQ(read.config.outputFiles.size(), 2u);
  EXPECT_EQ(read.config.outputFiles[0].fileName, "A.TXT");
  EXPECT_TRUE(read.config.outputFiles[1].ripFlag);
}

TEST(ReadConfiguration, HandsBackTheTrimmedUnknownLine) {
  struct Case {
    const char* text;
    const char* line;
  };
  // Keys match only in capitals with the equals sign right behind them, and a semicolon starts no
  // comment. The first case stops as UnknownLine although a bulletin was already read.
  const Case cases[] = {
      {"OUTFILE=A.TXT\r\n;comment\r\n", ";comment"},
      {"   bbsname=x  \r\n", "bbsname=x"},
      {"BBSNAME =x\r\n", "BBSNAME =x"},
      {"\t;OUTFILE=A.TXT\t\r\n", ";OUTFILE=A.TXT"},
      {"BYPAS=1\r\n", "BYPAS=1"},
  };
  for (const Case& c : cases) {
    Read read = readText(c.text);
    EXPECT_EQ(read.end, ConfigurationEnd::UnknownLine) << c.text;
    EXPECT_EQ(read.unknownLine, c.line);
  }
}

TEST(ReadConfiguration, HistoryDirKeepsTheFolderAsWrittenAndOutFileKeepsTheNamesCase) {
  // The switch is in small letters and still counts, because switches are looked for in the
  // upper-cased value.
  Read read = readText("HISTORYDIR=  /srv/BBS/Hist  \r\nOUTFILE=/srv/BBS/text/Bull1.txt /node\r\n");
  EXPECT_EQ(read.end, ConfigurationEnd::Complete);
  EXPECT_EQ(read.config.historyDir, "/srv/BBS/Hist");
  EXPECT_EQ(read.config.outputFiles[0].fileName, "/SRV/BBS/TEXT/BULL1.TXT");
  EXPECT_EQ(read.config.outputFiles[0].writtenName, "/srv/BBS/text/Bull1.txt");
  EXPECT_TRUE(read.config.outputFiles[0].nodeFlag);
  EXPECT_EQ(readText("OUTFILE=A\r\n").config.historyDir, "") << "the run's own folder";
  EXPECT_EQ(readText("historydir=x\r\nOUTFILE=A\r\n").end, ConfigurationEnd::UnknownLine);
}

TEST(ReadConfiguration, AByteOrderMarkUtf8AndTabsReadAsTheSysopMeantThem) {
  Read read = readText(
      "\xEF\xBB\xBF"
      "BBSNAME=Caf\xC3\xA9 Z\xC3\xBCrich \xE2\x98\x83 BBS\t\r\n"
      "OUTFILE=bull1.txt\t\r\n\t \r\nOUTFILE=never.txt\r\n");
  EXPECT_EQ(read.end, ConfigurationEnd::Complete);
  EXPECT_EQ(read.config.bbsName, "Caf\x82 Z\x81rich ? BBS") << "code page 437, ? for the snowman";
  EXPECT_EQ(read.config.outputFiles[0].writtenName, "bull1.txt");
  EXPECT_EQ(read.config.outputFiles.size(), 1u)
      << "a line of blanks and tabs ends the configuration";

  // Code page 437 that is no UTF-8 reads byte for byte, as ever.
  read = readText("BBSNAME=Caf\x82 \xC9\xCD\xBB\r\nOUTFILE=A\r\n");
  // A lone 82 is no valid UTF-8, so the file's bytes are not converted.
  EXPECT_EQ(read.config.bbsName, "Caf\x82 \xC9\xCD\xBB");
  // A byte-order mark anywhere but at the start is part of the line.
  EXPECT_EQ(readText("OUTFILE=A\r\n\xEF\xBB\xBF"
                     "BBSNAME=X\r\n")
                .end,
            ConfigurationEnd::UnknownLine);
}

TEST(ReadConfiguration, BbsNameKeepsInnerSpacesAndIsCutAfterFifty) {
  // The line is trimmed before its key is taken off, so the blanks after the equals sign stay and
  // those at the line's end go.
  EXPECT_EQ(readText("   BBSNAME=  Two Spaces   \r\nOUTFILE=A\r\n").config.bbsName, "  Two Spaces");
  EXPECT_EQ(readText("BBSNAME=" + std::string(60, 'n') + "\r\nOUTFILE=A\r\n").config.bbsName,
            std::string(50, 'n'));
  // A later BBSNAME= replaces an earlier one, even with nothing.
  EXPECT_EQ(readText("BBSNAME=First\r\nBBSNAME=\r\nOUTFILE=A\r\n").config.bbsName, "");
}

struct NumKeepCase {
  const char* value;
  std::optional<std::size_t> numKeep;  // nothing: no limit
};

class NumKeep : public ::testing::TestWithParam<NumKeepCase> {};

TEST_P(NumKeep, KeepsWholeValuesWithZeroBecomingOneAndAnyOtherNone) {
  Read read = readText(std::string("NUMKEEP=") + GetParam().value + "\r\nOUTFILE=A\r\n");
  EXPECT_EQ(read.config.numKeep, GetParam().numKeep) << GetParam().value;
}

TEST(ReadConfiguration, ANumKeepThatReadsAsNoNumberStopsLikeAnUnknownLine) {
  // Text after a number is dropped only where the number is not zero: "0 callers" stops the run,
  // while "20 days" in the table below reads as 20.
  for (const char* value : {"l5", "O", "0x10", "", "abc", "-", "0 callers", "&Hxyz"}) {
    SCOPED_TRACE(value);
    Read read = readText(std::string("NUMKEEP=") + value + "\r\nOUTFILE=A\r\n");
    EXPECT_EQ(read.end, ConfigurationEnd::UnknownLine);
    EXPECT_EQ(read.unknownLine, trimSpaces(std::string("NUMKEEP=") + value));
  }
}

// Blanks inside a number are skipped, zero in any spelling becomes 1, and negative, broken or huge
// values mean no limit. The long value is cut to 1234567890, which single precision rounds to
// 1234567936.
INSTANTIATE_TEST_SUITE_P(
    Table, NumKeep,
    ::testing::Values(NumKeepCase{"15", 15}, NumKeepCase{"1 5", 15}, NumKeepCase{"20 days", 20},
                      NumKeepCase{"0", 1}, NumKeepCase{" 0.0", 1}, NumKeepCase{"-0", 1},
                      NumKeepCase{"-3", std::nullopt}, NumKeepCase{"2.5", std::nullopt},
                      NumKeepCase{"1E2", 100}, NumKeepCase{"&H10", 16},
                      // Ten digits read in single precision, as DOS read them.
                      NumKeepCase{"12345678901", static_cast<std::size_t>(1234567890.0f)},
                      NumKeepCase{"1E99", std::nullopt}, NumKeepCase{"-1E99", std::nullopt}),
    [](const ::testing::TestParamInfo<NumKeepCase>& param) {
      // Test names may hold only letters, digits and underscores and must differ, so a raw value
      // such as "1 5" cannot serve as one.
      return testing::caseName(param.index, param.param.value);
    });

}  // namespace
}  // namespace vandrel
