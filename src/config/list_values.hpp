#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/configuration.hpp"

// The values of the EXCLUDE, BYPASS and OUTFILE lines. Each takes the value after the key, as the
// reader cut it from the trimmed line.
namespace vandrel {

// Replaces the excluded names: upper-cased items, or none for "NONE", "NO" or nothing (any case).
// An item that begins or ends with a blank, which then belongs to the name, is noted.
void parseExclude(std::string_view value, Configuration& config, const NoteSink& notes = {});

// Replaces the bypassed levels: items as written, or none for "NONE", "NO" or nothing.
void parseBypass(std::string_view value, Configuration& config, const NoteSink& notes = {});

// Splits a list's value at its commas. Items keep their spaces; a comma at the very end adds no
// entry. A 100th entry fails with IndexOutOfRange (9).
std::vector<std::string> splitList(std::string_view value, const NoteSink& notes = {});

// Adds one OutputFileEntry for an OUTFILE line with a value; a 100th one fails with
// IndexOutOfRange (9). The name
// ends at the first blank (a space or a tab); each switch counts wherever it stands after it, or
// anywhere in a value without a blank. Noted: a name cut at 80 characters, a word after the name
// that is no switch, a switch inside the name, and a second colour language.
void parseOutputFile(std::string_view value, Configuration& config, const NoteSink& notes = {});

// Yes when the name's last four characters are ".RIP".
bool isRipName(std::string_view fileName);

}  // namespace vandrel
