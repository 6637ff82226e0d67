#pragma once

#include <string>
#include <string_view>

#include "bulletin/bulletin_writer.hpp"

namespace vandrel {

// Writes the bulletin as one self-contained UTF-8 web page: its layout in one <pre>, in the 16 VGA
// colours on black, every text of the board's and its callers' escaped. A Content-Security-Policy
// lets the page run no script and load nothing from outside. Under the list, when it was made;
// the font shrinks with a narrow window, so the 80 columns fit a phone. /@CLS and /@PAUSE add
// nothing.
void writeWebPage(TextWriter& page, const BulletinInput& input);

// The text as HTML shows it: code page 437 in UTF-8, with & < > " and ' escaped.
std::string htmlText(std::string_view cp437);
// The same for a UTF-8 text, its control bytes made blanks.
std::string htmlUtf8(std::string_view utf8);

// The page's policy: nothing loaded from anywhere, styles only from the page itself.
inline constexpr std::string_view kContentSecurityPolicy =
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
    "style-src 'unsafe-inline'\">";

}  // namespace vandrel
