#pragma once

#include <chrono>
#include <memory>
#include <string_view>

#include "console/screen_bytes.hpp"

// The text console of the status screen: 80 columns by 25 rows, counted from 1. Output goes at
// the cursor in the colour in force; after column 80 the next character goes to column 1 of
// the next row. A line end leaves the cursor at column 1 of the row below.
namespace vandrel {

class Console {
 public:
  virtual ~Console() = default;
  // Every cell becomes a blank in the colour in force; cursor to row 1, column 1.
  virtual void clearScreen() = 0;
  // Foreground 0 to 15, plus 16 for blinking; background 0 to 7.
  virtual void setColour(int foreground, int background) = 0;
  virtual void moveCursor(int row, int column) = 0;
  virtual void printText(std::string_view text) = 0;
  virtual void printLine(std::string_view text) = 0;
  // Writes part of the frame: the same as printText on a screen, left out of a plain log.
  virtual void printFrame(std::string_view text) = 0;
  // Gives the terminal back its own colours, changing no character on it, with the cursor at the
  // start of a line below the frame: whatever comes after the run never writes over the screen.
  // Called again with nothing drawn since, it changes nothing.
  virtual void endScreen() = 0;
};

class KeyPress {
 public:
  virtual ~KeyPress() = default;
  // Waits until a key is pressed or the time is up; yes when a key ended the wait.
  virtual bool waitForKey(std::chrono::milliseconds limit) = 0;
};

// A console that shows nothing: a quiet run's.
class QuietConsole : public Console {
 public:
  void clearScreen() override {}
  void setColour(int, int) override {}
  void moveCursor(int, int) override {}
  void printText(std::string_view) override {}
  void printLine(std::string_view) override {}
  void printFrame(std::string_view) override {}
  void endScreen() override {}
};

// A pause that ends at once: a quiet run's, whose caller sees nothing to read.
class NoPause : public KeyPress {
 public:
  bool waitForKey(std::chrono::milliseconds) override { return false; }
};

// The console on standard output: a terminal gets escape sequences, anything else plain lines,
// in the bytes chosen, or those the locale reads; nothing at all for a quiet run.
std::unique_ptr<Console> makeRealConsole(ScreenBytes bytes = ScreenBytes::FromLocale);

// Whether standard output is a terminal that shows ANSI colours (on Windows, a console, which is
// set to read them); not a pipe or a file.
bool terminalOnStandardOutput();

// The bytes the locale's terminal reads: UTF-8, code page 437 (IBM437) or ASCII.
ScreenBytes localeScreenBytes();
// Key presses from standard input: a terminal's keys, or any byte of redirected input; none for
// a quiet run, whose pause ends at once.
std::unique_ptr<KeyPress> makeRealKeyPress(ScreenBytes bytes = ScreenBytes::FromLocale);

}  // namespace vandrel
