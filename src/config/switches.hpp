#pragma once

#include <optional>
#include <string_view>

// The switches of an OUTFILE line, each once: the reader takes them from here, and so do the
// configuration check and the help text.
namespace vandrel {

// The colour language of a coded bulletin: the board's @-codes, ANSI, pipe codes, Ctrl-A codes,
// or a web page.
enum class ColourCodes { At, Ansi, Pipe, CtrlA, Html };

// What a switch sets on its bulletin.
enum class SwitchEffect { ClearScreen, NodeColumn, Pause, Language };

struct OutFileSwitch {
  std::string_view word;  // as the line writes it, in any case
  SwitchEffect effect;
  ColourCodes language;   // for a colour language
  std::string_view help;  // one line of help
};

// In the order the help lists them.
inline constexpr OutFileSwitch kOutFileSwitches[] = {
    {"/NODE", SwitchEffect::NodeColumn, ColourCodes::At, "a node column in each line"},
    {"/@CLS", SwitchEffect::ClearScreen, ColourCodes::At,
     "the language's clear-screen code at the top"},
    {"/@PAUSE", SwitchEffect::Pause, ColourCodes::At,
     "a blank line and the language's pause code at the end"},
    {"/@CODE", SwitchEffect::Language, ColourCodes::At, "the @-colour codes of DOS boards"},
    {"/ANSI", SwitchEffect::Language, ColourCodes::Ansi, "ANSI colour sequences"},
    {"/PIPE", SwitchEffect::Language, ColourCodes::Pipe, "pipe colour codes (Mystic and others)"},
    {"/CTRLA", SwitchEffect::Language, ColourCodes::CtrlA, "Ctrl-A colour codes (Synchronet)"},
    {"/HTML", SwitchEffect::Language, ColourCodes::Html, "a web page in the 16 VGA colours"},
};

// The switch of that word, in capitals; nothing for a word that is no switch.
std::optional<OutFileSwitch> findSwitch(std::string_view word);

}  // namespace vandrel
