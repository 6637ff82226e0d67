/*
 * Checks the indent's rounding and the choice of variant on plain values, without laying out a
 * bulletin.
 */
#include "bulletin/layout.hpp"

#include <gtest/gtest.h>

namespace vandrel {
namespace {

TEST(BoxIndent, IsHalfOfSixtyTwoLessTheNameRoundedHalfToEven) {
  // The odd lengths test the rounding: 1 gives 30.5 and 3 gives 29.5, and both become 30, while 43
  // gives 9.5 and becomes 10.
  const std::pair<std::size_t, int> cases[] = {{0, 31},  {1, 30},  {2, 30}, {3, 30},
                                               {4, 29},  {5, 28},  {7, 28}, {9, 26},
                                               {20, 21}, {43, 10}, {45, 8}, {50, 6}};
  for (auto [length, indent] : cases) EXPECT_EQ(boxIndent(length), indent) << length;
}

TEST(ChooseVariant, LooksAtTheCodeFlagFirst) {
  auto variant = [](bool code, bool node) {
    OutputFileEntry entry;
    if (code) entry.language = Language::At;
    entry.nodeFlag = node;
    return chooseVariant(entry);
  };
  EXPECT_EQ(variant(false, false), BulletinVariant::Plain);
  EXPECT_EQ(variant(false, true), BulletinVariant::PlainNode);
  EXPECT_EQ(variant(true, false), BulletinVariant::Coded);
  EXPECT_EQ(variant(true, true), BulletinVariant::CodedNode);
}

}  // namespace
}  // namespace vandrel
