#pragma once

#include <optional>
#include <string>
#include <string_view>

// The switches of an OUTFILE line, each once: the reader takes them from here, and so do the
// configuration check and the help text.
namespace vandrel {

// The language a coded bulletin is written in: the board's @-codes, ANSI, pipe codes or Ctrl-A
// codes, or a web page or a JSON feed. Every table keyed by it has a row for each value before
// Count, which its static_assert holds it to.
enum class Language { At, Ansi, Pipe, CtrlA, Html, Json, Count };

// What a switch sets on its bulletin.
enum class SwitchEffect { ClearScreen, NodeColumn, Pause, Language, Network };

struct OutFileSwitch {
  std::string_view word;  // as the line writes it, in any case
  SwitchEffect effect;
  std::optional<Language> language = {};  // for a language switch
  std::string_view help = {};             // one line of help
};

// In the order the help lists them.
inline constexpr OutFileSwitch kOutFileSwitches[] = {
    {.word = "/NODE", .effect = SwitchEffect::NodeColumn, .help = "a node column in each line"},
    {.word = "/@CLS",
     .effect = SwitchEffect::ClearScreen,
     .help = "the language's clear-screen code at the top"},
    {.word = "/@PAUSE",
     .effect = SwitchEffect::Pause,
     .help = "a blank line and the language's pause code at the end"},
    {.word = "/@CODE",
     .effect = SwitchEffect::Language,
     .language = Language::At,
     .help = "the @-colour codes of DOS boards"},
    {.word = "/ANSI",
     .effect = SwitchEffect::Language,
     .language = Language::Ansi,
     .help = "ANSI colour sequences"},
    {.word = "/PIPE",
     .effect = SwitchEffect::Language,
     .language = Language::Pipe,
     .help = "pipe colour codes (Mystic and others)"},
    {.word = "/CTRLA",
     .effect = SwitchEffect::Language,
     .language = Language::CtrlA,
     .help = "Ctrl-A colour codes (Synchronet)"},
    {.word = "/HTML",
     .effect = SwitchEffect::Language,
     .language = Language::Html,
     .help = "a web page in the 16 VGA colours"},
    {.word = "/JSON",
     .effect = SwitchEffect::Language,
     .language = Language::Json,
     .help = "the callers as a JSON feed for scripts"},
    {.word = "/NETWORK",
     .effect = SwitchEffect::Network,
     .help = "the network's callers with this board's, a board column"},
};

// The switch of that word, in capitals; nothing for a word that is no switch.
std::optional<OutFileSwitch> findSwitch(std::string_view word);

// The switches' words as a list: "/NODE, /@CLS, ... and /JSON".
std::string switchWords();

}  // namespace vandrel
