/*
 * Checks the text helpers and listOf() on small fixed inputs, chiefly at their edges: empty texts,
 * counts past the end, negative counts and bytes above ASCII. The number cases form a table, each
 * row run as a test of its own.
 */
#include "text/text.hpp"
#include "text/tables.hpp"

#include <gtest/gtest.h>

#include "failure/failure.hpp"
#include "support/test_support.hpp"

namespace vandrel {
namespace {

TEST(TrimSpaces, RemovesOnlySpacesAtBothEnds) {
  EXPECT_EQ(trimSpaces("  x  "), "x");
  EXPECT_EQ(trimSpaces("\tx "), "\tx");
  EXPECT_EQ(trimSpaces("   "), "");
  EXPECT_EQ(trimSpaces("a b"), "a b");
}

// The literals are split because a hex escape takes in every hex digit after it: unsplit, the e or
// E after \xE1 would join the escape. The { is the byte right after z and guards the end of the
// letter range.
TEST(UpperAscii, ChangesOnlyPlainLetters) {
  // 0xE1 is the sharp s and 0x82 the e acute of code page 437.
  EXPECT_EQ(upperAscii("stra\xE1"
                       "e caf\x82 z{"),
            "STRA\xE1"
            "E CAF\x82 Z{");
}

struct NumberCase {
  const char* text;
  double value;
};

class ParseNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ParseNumber, ReadsAsBasicDoes) {
  EXPECT_DOUBLE_EQ(parseNumber(GetParam().text), GetParam().value) << GetParam().text;
}

// The rows cover blanks inside a number, both exponent letters, the radix prefixes with and
// without their letter, and texts cut short, such as 1E and a lone sign.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseNumber,
    ::testing::Values(NumberCase{"15", 15}, NumberCase{"1 5", 15}, NumberCase{"20 days", 20},
                      NumberCase{"abc", 0}, NumberCase{"", 0}, NumberCase{"-3", -3},
                      NumberCase{"2.5", 2.5}, NumberCase{"1E2", 100}, NumberCase{"1D2", 100},
                      NumberCase{"1e-1", 0.1}, NumberCase{"&H10", 16}, NumberCase{"&hff", 255},
                      NumberCase{"&O17", 15}, NumberCase{"&17", 15}, NumberCase{" \t10.0", 10},
                      NumberCase{"- 4", -4}, NumberCase{"1.2.3", 1.2}, NumberCase{"1E", 1},
                      NumberCase{".5", 0.5}, NumberCase{"-", 0}),
    [](const ::testing::TestParamInfo<NumberCase>& param) {
      return testing::caseName(param.index, param.param.text);
    });

TEST(CuttingOperations, StopAtTheEndOfTheText) {
  EXPECT_EQ(firstCharacters("abc", 5), "abc");
  EXPECT_EQ(firstCharacters("abcdef", 2), "ab");
}

TEST(Padding, NegativeCountFailsWithFive) {
  EXPECT_EQ(spaces(0), "");
  EXPECT_EQ(spaces(3), "   ");
  EXPECT_EQ(repeatCharacter(2, '\xCD'), "\xCD\xCD");
  try {
    spaces(-1);
    // Reached only when spaces() returns, so a missing failure cannot pass unnoticed.
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number, FailureNumber::BadArgument);
  }
}

TEST(ListOf, JoinsTheRowsWordsWithTheirSeparators) {
  struct Row {
    const char* word;
  };
  auto word = [](const Row& row) { return row.word; };
  // One, two and three rows tell the separators apart: one row uses neither, two use only the
  // last, and three use both.
  const Row one[] = {{"a"}}, two[] = {{"a"}, {"b"}}, three[] = {{"a"}, {"b"}, {"c"}};
  EXPECT_EQ(listOf(one, word, ", ", " or "), "a");
  EXPECT_EQ(listOf(two, word, ", ", " or "), "a or b");
  EXPECT_EQ(listOf(three, word, ", ", " or "), "a, b or c");
  EXPECT_EQ(listOf(three, word, "|", "|"), "a|b|c");
}

}  // namespace
}  // namespace vandrel
