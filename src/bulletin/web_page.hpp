#pragma once

#include <string>
#include <string_view>

#include "primitives/text_file.hpp"

namespace vandrel {

// Writes the bulletin as one self-contained UTF-8 web page: the coded bulletin's lines in one
// <pre>, in the 16 VGA colours on black, every text of the board's and its callers' escaped.
// A Content-Security-Policy lets the page run no script and load nothing from outside.
void writeWebPage(TextWriter& page, bool node, std::string_view bbsName, TextReader& workingCopy,
                  const std::string& firstLine, const std::string& secondLine);

// The text as HTML shows it: code page 437 in UTF-8, with & < > " and ' escaped.
std::string htmlText(std::string_view cp437);

}  // namespace vandrel
