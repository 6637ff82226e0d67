#pragma once

#include <optional>
#include <string_view>

// The switches of an OUTFILE line, each once: the reader takes them from here, and so do the
// configuration check and the help text.
namespace vandrel {

// The language a coded bulletin is written in: the board's @-codes, ANSI, pipe codes or Ctrl-A
// codes, or a web page or a JSON feed. Every language has one row in each table keyed by it.
enum class Language { At, Ansi, Pipe, CtrlA, Html, Json };
inline constexpr int kLanguageCount = 6;

// What a switch sets on its bulletin.
enum class SwitchEffect { ClearScreen, NodeColumn, Pause, Language };

struct OutFileSwitch {
  std::string_view word;  // as the line writes it, in any case
  SwitchEffect effect;
  Language language;      // for a language switch
  std::string_view help;  // one line of help
};

// In the order the help lists them.
inline constexpr OutFileSwitch kOutFileSwitches[] = {
    {"/NODE", SwitchEffect::NodeColumn, Language::At, "a node column in each line"},
    {"/@CLS", SwitchEffect::ClearScreen, Language::At,
     "the language's clear-screen code at the top"},
    {"/@PAUSE", SwitchEffect::Pause, Language::At,
     "a blank line and the language's pause code at the end"},
    {"/@CODE", SwitchEffect::Language, Language::At, "the @-colour codes of DOS boards"},
    {"/ANSI", SwitchEffect::Language, Language::Ansi, "ANSI colour sequences"},
    {"/PIPE", SwitchEffect::Language, Language::Pipe, "pipe colour codes (Mystic and others)"},
    {"/CTRLA", SwitchEffect::Language, Language::CtrlA, "Ctrl-A colour codes (Synchronet)"},
    {"/HTML", SwitchEffect::Language, Language::Html, "a web page in the 16 VGA colours"},
    {"/JSON", SwitchEffect::Language, Language::Json, "the callers as a JSON feed for scripts"},
};

// The switch of that word, in capitals; nothing for a word that is no switch.
std::optional<OutFileSwitch> findSwitch(std::string_view word);

}  // namespace vandrel
