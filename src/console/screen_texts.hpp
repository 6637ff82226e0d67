#pragma once

#include <cstddef>
#include <string_view>

#include "text/tables.hpp"
#include "text/text.hpp"

// Every text the status screen shows, with its place and colour, in one table.
namespace vandrel {

inline constexpr int kBlue = 1;
inline constexpr int kYellow = 14;
inline constexpr int kBrightWhite = 15;
inline constexpr int kBlinkingRed = 16 + 4;

// The texts, each the key of its row in kScreenTexts.
enum class Shown {
  Title,
  ReadingConfig,
  ConfigRead,
  NoOutputFile,
  UnknownLine,
  Utf16Configuration,
  OwnFileName,
  NoHistoryFolder,
  HistoryFolderReadOnly,
  ReadingCaller,
  CallerRead,
  Rebuilding,
  Rebuilt,
  WritingFile,
  FileWritten,
  AllDone,
  NotAllDone,
  Unchanged,
  Reason,
  BadFileName,
  ConfigNotFound,
  NoDropFile,
  FatalStart,
  FatalMiddle,
  FatalEnd,
  Count,
};

// A text in the frame at its row and column, in its colour on blue; or, with row 0, a line of
// its own, as the screen prints it when the frame is not up or gone.
struct ScreenText {
  Shown shown;
  int row = 0;
  int column = 0;
  int foreground = kBrightWhite;
  std::string_view text = {};
};

inline constexpr ScreenText kScreenTexts[] = {
    {.shown = Shown::Title,
     .row = 1,
     .column = 26,
     .foreground = kBrightWhite,
     .text = "\xC4[ Vandrel v" VANDREL_VERSION " ]\xC4"},
    {.shown = Shown::ReadingConfig,
     .row = 4,
     .column = 29,
     .foreground = kYellow,
     .text = "Reading Config File..."},
    {.shown = Shown::ConfigRead,
     .row = 4,
     .column = 29,
     .foreground = kBrightWhite,
     .text = "Reading Config File..."},
    {.shown = Shown::NoOutputFile,
     .row = 20,
     .column = 10,
     .foreground = kBlinkingRed,
     .text = "No 'OUTFILE=' specified!"},
    {.shown = Shown::UnknownLine,
     .row = 20,
     .column = 10,
     .foreground = kBlinkingRed,
     .text = "Unknown Line: "},
    // A configuration saved as UTF-16 (Notepad's "Unicode"), which holds no line a run can read.
    {.shown = Shown::Utf16Configuration,
     .row = 20,
     .column = 10,
     .foreground = kBlinkingRed,
     .text = "Saved as UTF-16: save the configuration as UTF-8 or ANSI"},
    // A bulletin that would overwrite one of the run's own files; the run ends before it writes.
    {.shown = Shown::OwnFileName,
     .row = 20,
     .column = 10,
     .foreground = kBlinkingRed,
     .text = "Bulletin would overwrite: "},
    // The folder HISTORYDIR= names is not there, or is no folder, or cannot be written; the run
    // ends before it reads the caller, and the error line goes to the log of the run's own folder.
    {.shown = Shown::NoHistoryFolder,
     .row = 20,
     .column = 10,
     .foreground = kBlinkingRed,
     .text = "History folder not found: "},
    {.shown = Shown::HistoryFolderReadOnly,
     .row = 20,
     .column = 10,
     .foreground = kBlinkingRed,
     .text = "History folder cannot be written: "},
    {.shown = Shown::ReadingCaller,
     .row = 8,
     .column = 27,
     .foreground = kYellow,
     .text = "Reading Last Caller data..."},
    {.shown = Shown::CallerRead,
     .row = 8,
     .column = 27,
     .foreground = kBrightWhite,
     .text = "Reading Last Caller data..."},
    // In their place for --rebuild, which reads no caller.
    {.shown = Shown::Rebuilding,
     .row = 8,
     .column = 25,
     .foreground = kYellow,
     .text = "Rebuilding from the histories..."},
    {.shown = Shown::Rebuilt,
     .row = 8,
     .column = 25,
     .foreground = kBrightWhite,
     .text = "Rebuilding from the histories..."},
    {.shown = Shown::WritingFile,
     .row = 12,
     .column = 15,
     .foreground = kYellow,
     .text = "Writing File "},
    {.shown = Shown::FileWritten,
     .row = 12,
     .column = 15,
     .foreground = kBrightWhite,
     .text = "Writing File "},
    {.shown = Shown::AllDone, .row = 21, .column = 36, .foreground = kYellow, .text = "All done!"},
    // Instead of "All done!" when a history file could not be read and kept its old content.
    {.shown = Shown::NotAllDone,
     .row = 21,
     .column = 26,
     .foreground = kYellow,
     .text = "Not all done: see KELVORIN.ERR"},
    {.shown = Shown::Unchanged,
     .row = 15,
     .column = 28,
     .foreground = kYellow,
     .text = "Output Files Unchanged.."},
    // Its column comes from the reason's length.
    {.shown = Shown::Reason, .row = 16, .foreground = kBrightWhite},
    {.shown = Shown::BadFileName,
     .row = 18,
     .column = 10,
     .foreground = kYellow,
     .text = "Bad File Name:  "},
    {.shown = Shown::ConfigNotFound, .text = "Input file not found: "},
    {.shown = Shown::NoDropFile,
     .text = "You MUST run Vandrel from the directory where DOOR.SYS is located!"},
    // When the error trap itself fails: the first failure, then the one that stopped the trap.
    {.shown = Shown::FatalStart, .text = "Fatal: error "},
    {.shown = Shown::FatalMiddle, .text = " while handling error "},
    {.shown = Shown::FatalEnd, .text = "; run ended."},
};

static_assert(std::size(kScreenTexts) == static_cast<std::size_t>(Shown::Count),
              "one row for each text");
static_assert(inKeyOrder(kScreenTexts, &ScreenText::shown), "the rows in the texts' order");

constexpr const ScreenText& screenText(Shown shown) {
  return kScreenTexts[static_cast<std::size_t>(shown)];
}

// The column just after the text, where what follows it begins.
constexpr int textEnd(const ScreenText& text) {
  return text.column + static_cast<int>(text.text.size());
}

// Below the frame, where the program leaves the cursor.
inline constexpr int kBelowFrameRow = 23;

}  // namespace vandrel
