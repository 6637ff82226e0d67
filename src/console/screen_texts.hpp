#pragma once

#include <string_view>

// Every text the status screen shows, with its place and colour.
namespace vandrel {

inline constexpr int kBlue = 1;
inline constexpr int kYellow = 14;
inline constexpr int kBrightWhite = 15;
inline constexpr int kBlinkingRed = 16 + 4;

struct ScreenText {
  int row;
  int column;
  int foreground;
  std::string_view text;
};

// The column just after the text, where what follows it begins.
constexpr int textEnd(const ScreenText& text) {
  return text.column + static_cast<int>(text.text.size());
}

inline constexpr ScreenText kTitle{1, 26, kBrightWhite, "\xC4[ Vandrel v1.1 ]\xC4"};
inline constexpr ScreenText kReadingConfig{4, 29, kYellow, "Reading Config File..."};
inline constexpr ScreenText kConfigRead{4, 29, kBrightWhite, "Reading Config File..."};
inline constexpr ScreenText kNoOutputFile{20, 10, kBlinkingRed, "No 'OUTFILE=' specified!"};
inline constexpr ScreenText kUnknownLine{20, 10, kBlinkingRed, "Unknown Line: "};
// A configuration saved as UTF-16 (Notepad's "Unicode"), which holds no line a run can read.
inline constexpr ScreenText kUtf16Configuration{
    20, 10, kBlinkingRed, "Saved as UTF-16: save the configuration as UTF-8 or ANSI"};
// A bulletin that would overwrite one of the run's own files; the run ends before it writes.
inline constexpr ScreenText kOwnFileName{20, 10, kBlinkingRed, "Bulletin would overwrite: "};
// The folder HISTORYDIR= names is not there, or is no folder, or cannot be written; the run ends
// before it reads the caller, and the error line goes to the log of the run's own folder.
inline constexpr ScreenText kNoHistoryFolder{20, 10, kBlinkingRed, "History folder not found: "};
inline constexpr ScreenText kHistoryFolderReadOnly{20, 10, kBlinkingRed,
                                                   "History folder cannot be written: "};
inline constexpr ScreenText kReadingCaller{8, 27, kYellow, "Reading Last Caller data..."};
inline constexpr ScreenText kCallerRead{8, 27, kBrightWhite, "Reading Last Caller data..."};
inline constexpr ScreenText kWritingFile{12, 15, kYellow, "Writing File "};
inline constexpr ScreenText kFileWritten{12, 15, kBrightWhite, "Writing File "};
inline constexpr ScreenText kAllDone{21, 36, kYellow, "All done!"};
// Instead of "All done!" when a history file could not be read and kept its old content.
inline constexpr ScreenText kNotAllDone{21, 26, kYellow, "Not all done: see KELVORIN.ERR"};
inline constexpr ScreenText kUnchanged{15, 28, kYellow, "Output Files Unchanged.."};
inline constexpr ScreenText kReason{16, 0, kBrightWhite, ""};  // column from the reason's length
inline constexpr ScreenText kBadFileName{18, 10, kYellow, "Bad File Name:  "};
inline constexpr std::string_view kConfigNotFound = "Input file not found: ";
inline constexpr std::string_view kNoDropFile =
    "You MUST run Vandrel from the directory where DOOR.SYS is located!";

// When the error trap itself fails: the first failure, then the one that stopped the trap.
inline constexpr std::string_view kFatalStart = "Fatal: error ";
inline constexpr std::string_view kFatalMiddle = " while handling error ";
inline constexpr std::string_view kFatalEnd = "; run ended.";

// Below the frame, where the program leaves the cursor.
inline constexpr int kBelowFrameRow = 23;

}  // namespace vandrel
