/*
 * Checks the status screen by drawing it on a ScreenGrid and reading back cells, colours and the
 * cursor, with rows and columns counted from 1. Each test starts from setUpScreen, so whatever it
 * writes afterwards lands on a frame already drawn. The tests fix the whole starting picture, the
 * wrap at column 80, and how one status overwrites another.
 */
#include "console/status_screen.hpp"

#include <gtest/gtest.h>

#include "console/screen_grid.hpp"

namespace vandrel {
namespace {

std::string repeat(int n, char c) {
  return std::string(static_cast<std::size_t>(n), c);
}

TEST(StatusScreen, SetUpDrawsFrameAndTitleCellByCell) {
  ScreenGrid screen;
  setUpScreen(screen);

  // The title takes 18 cells, so 24 + 18 + 36 fill the 78 between the corners.
  std::string title = "\xC4[ Vandrel v1.1 ]\xC4";
  EXPECT_EQ(screen.rowText(1),
            "\xD5" + repeat(24, '\xCD') + title + repeat(78 - 24 - 18, '\xCD') + "\xB8");
  for (int row = 2; row <= 21; ++row) {
    std::string expected = "\xB3" + repeat(78, ' ') + "\xB3";
    // String offsets count from 0, so offset 28 is column 29, where the 22 status characters
    // begin.
    if (row == 4) expected.replace(28, 22, "Reading Config File...");
    EXPECT_EQ(screen.rowText(row), expected) << "row " << row;
  }
  EXPECT_EQ(screen.rowText(22), "\xD4" + repeat(78, '\xCD') + "\xBE");
  for (int row = 1; row <= 22; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const Cell& cell = screen.cell(row, column);
      bool status = row == 4 && column >= 29 && column < 29 + 22;
      ASSERT_EQ(cell.foreground, status ? kYellow : kBrightWhite) << row << "," << column;
      ASSERT_EQ(cell.background, kBlue) << row << "," << column;
    }
  }
  for (int row = 23; row <= 25; ++row) {
    EXPECT_EQ(screen.rowText(row), repeat(80, ' '));
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(screen.cell(row, column).foreground, kOwnColour);
      ASSERT_EQ(screen.cell(row, column).background, kOwnColour);
    }
  }
  EXPECT_EQ(screen.cursor().row, 5);
  EXPECT_EQ(screen.cursor().column, 1);
}

TEST(StatusScreen, LongTextWrapsToColumnOneOfTheNextRow) {
  ScreenGrid screen;
  setUpScreen(screen);
  std::string status = "Writing File " + repeat(60, 'N');  // 73 characters from column 15
  showStatus(screen, 12, 15, kYellow, kBlue, status);
  // Columns 15 to 80 hold 66 characters; the other 7 go to row 13, and the line end then moves the
  // cursor to row 14.
  EXPECT_EQ(screen.textAt(12, 15, 66), status.substr(0, 66));
  EXPECT_EQ(screen.textAt(13, 1, 7), status.substr(66));
  EXPECT_EQ(screen.cell(13, 1).foreground, kYellow) << "the frame is overwritten";
  EXPECT_EQ(screen.cursor().row, 14);
  EXPECT_EQ(screen.cursor().column, 1);

  // A text that ends in column 80 leaves the cursor on the row below, not two below.
  showStatus(screen, 18, 71, kYellow, kBlue, "0123456789");
  EXPECT_EQ(screen.cursor().row, 19);
  EXPECT_EQ(screen.cursor().column, 1);
}

TEST(StatusScreen, ShorterStatusCoversTheLongerOneOnlyAsFarAsItsBlanksReach) {
  ScreenGrid screen;
  setUpScreen(screen);
  showStatus(screen, 12, 15, kYellow, kBlue, "Writing File LONGNAME.TXT             ");
  showStatus(screen, 12, 15, kYellow, kBlue, "Writing File A.TX      ");
  // The second text is 23 characters long and the first name ended at the 25th, so its last two
  // letters, "XT", stay.
  EXPECT_EQ(screen.textAt(12, 15, 39), "Writing File A.TX      XT              ");
}

}  // namespace
}  // namespace vandrel
