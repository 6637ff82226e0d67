#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/switches.hpp"

// What the boards would read in a bulletin, as the tests and the fuzzers see it: each finds what a
// bulletin holds beyond its own codes, so that text from outside that forms a code is caught.
namespace vandrel::testing {

// The board codes in a bulletin of a colour language (ANSI, pipe or Ctrl-A) that the bulletin's
// own codes do not account for: Synchronet's @-codes and pipe colours, ENiGMA's %-codes, the pipe
// codes of Mystic and the Renegade family, and any control byte beyond the line ends. Empty when
// no board reads anything in it but what the program wrote there.
std::vector<std::string> strayCodes(std::string_view bulletin, Language language);

// The bulletin's text as a caller sees it: its own codes left out, and the pipe bulletin's
// look-alike of "|" read as "|".
std::string visibleText(std::string_view bulletin, Language language);

// What in a web page is not one of the page's own tags or entities: a "<", ">" or "&" that text
// from outside brought in. Empty for a page that holds nothing but text inside its own elements.
std::vector<std::string> strayMarkup(std::string_view page);

// Whether the text is one valid JSON document (RFC 8259); where not, what is wrong, else empty.
std::string jsonProblem(std::string_view text);

// What is wrong with a bulletin of the language, as the check that suits it finds it: a board's
// code formed from text of outside, markup in a page, a feed that is no JSON; empty when nothing
// is. Each language must say how it is checked.
std::string problemIn(std::string_view bulletin, Language language);

}  // namespace vandrel::testing
