#pragma once

#include <string>
#include <string_view>

// How a text bulletin spells its colours, its codes and the text from outside it: plain text, or
// one of the boards' colour languages. Colours are PC text attributes (text/pc_colours.hpp).
namespace vandrel {

std::string nothingOpen(std::string_view text);

struct TextLanguage {
  // The code that sets a colour; nothing in plain text.
  std::string (*colour)(int attribute);
  std::string_view clearScreen;  // the line /@CLS puts at the top
  std::string_view pause;        // the line after the blank one that /@PAUSE puts at the end
  std::string_view endOfFile;    // what ends the file
  // Appends text from outside (a caller's line, the BBS name) as the language carries it, in the
  // colour in force, so that no board that shows the file reads a code in it while the caller
  // sees the same characters.
  void (*carry)(std::string_view text, int attribute, std::string& into);
  // The text as a caller sees it, which the title box is as wide as.
  std::string (*shown)(std::string_view text);
  // The length of the language's own code that begins at the text's position at, 0 where none
  // does; a colour code sets attribute to the colour it makes. A template's own codes are read
  // with it.
  std::size_t (*codeAt)(std::string_view text, std::size_t at, int& attribute);
  // Plain text: no colour at all, and each caller's line as the history holds it.
  bool plain = false;
  // Text from outside keeps every byte, as DOS boards expect (plain and @-codes).
  bool keepsOutsideBytes = false;
  // What its codes are called, where it has any: "ANSI escapes".
  std::string_view codesNamed = {};
  // What finishes a code of the language that a template's own bytes leave open at their end (an
  // ESC [ with no final byte, a lone Ctrl-A), so that the text after it cannot; empty where they
  // leave none open.
  std::string (*closing)(std::string_view text) = nothingOpen;
};

// The characters that begin a code on some board: Synchronet's @-codes (@CLS@, @HANGUP@,
// @EXEC:...@) and pipe colours, ENiGMA's MCI codes (%UN), and the pipe codes of Mystic and the
// Renegade family (|12, |CL).
bool beginsACode(char c);

std::string noColour(int attribute);
std::string atColour(int attribute);
std::string ansiColour(int attribute);
std::string pipeColour(int attribute);
std::string ctrlAColour(int attribute);

void asItIs(std::string_view text, int attribute, std::string& into);
void carryAnsi(std::string_view text, int attribute, std::string& into);
void carryPipe(std::string_view text, int attribute, std::string& into);
void carryCtrlA(std::string_view text, int attribute, std::string& into);

std::string allOf(std::string_view text);
std::string visibleOnly(std::string_view text);

std::string ansiClosing(std::string_view text);
std::string ctrlAClosing(std::string_view text);

std::size_t noCodeAt(std::string_view text, std::size_t at, int& attribute);
std::size_t atCodeAt(std::string_view text, std::size_t at, int& attribute);
std::size_t ansiCodeAt(std::string_view text, std::size_t at, int& attribute);
std::size_t pipeCodeAt(std::string_view text, std::size_t at, int& attribute);
std::size_t ctrlACodeAt(std::string_view text, std::size_t at, int& attribute);

// The colour a terminal starts in: light grey on black.
inline constexpr int kStartColour = 0x07;

// Plain and @-coded bulletins keep every byte of the text they are given, as DOS boards expect;
// a board that reads codes in every file it shows reads them in that text too.
inline constexpr TextLanguage kPlainText{.colour = noColour,
                                         .clearScreen = "@CLS@",
                                         .pause = "@PAUSE@",
                                         .endOfFile = "",
                                         .carry = asItIs,
                                         .shown = allOf,
                                         .codeAt = noCodeAt,
                                         .plain = true,
                                         .keepsOutsideBytes = true};
inline constexpr TextLanguage kAtCodes{.colour = atColour,
                                       .clearScreen = "@CLS@",
                                       .pause = "@PAUSE@",
                                       .endOfFile = "",
                                       .carry = asItIs,
                                       .shown = allOf,
                                       .codeAt = atCodeAt,
                                       .keepsOutsideBytes = true,
                                       .codesNamed = "@-colour codes"};
// ANSI has no pause code; the file ends with the terminal's own colours.
inline constexpr TextLanguage kAnsi{.colour = ansiColour,
                                    .clearScreen = "\x1b[2J\x1b[H",
                                    .pause = "",
                                    .endOfFile = "\x1b[0m",
                                    .carry = carryAnsi,
                                    .shown = visibleOnly,
                                    .codeAt = ansiCodeAt,
                                    .codesNamed = "ANSI escapes",
                                    .closing = ansiClosing};
inline constexpr TextLanguage kPipe{.colour = pipeColour,
                                    .clearScreen = "|CL",
                                    .pause = "|PA",
                                    .endOfFile = "",
                                    .carry = carryPipe,
                                    .shown = visibleOnly,
                                    .codeAt = pipeCodeAt,
                                    .codesNamed = "pipe codes"};
inline constexpr TextLanguage kCtrlA{.colour = ctrlAColour,
                                     .clearScreen = "\x01L",
                                     .pause = "\x01P",
                                     .endOfFile = "",
                                     .carry = carryCtrlA,
                                     .shown = visibleOnly,
                                     .codeAt = ctrlACodeAt,
                                     .codesNamed = "Ctrl-A codes",
                                     .closing = ctrlAClosing};

}  // namespace vandrel
