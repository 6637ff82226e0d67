#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// JSON text (RFC 8259) as the feed and the call log write and read it.
namespace vandrel {

// A UTF-8 text as a JSON string, quotes included: the quote and the backslash escaped, and every
// control character (below a blank, DEL, U+0080 to U+009F) and the line separators U+2028 and
// U+2029, which JavaScript takes for line ends, as \uXXXX. A byte that begins no UTF-8 character
// is written as U+FFFD.
std::string jsonString(std::string_view utf8);

// The members of a JSON object whose values are all strings, in their order; nothing for any other
// text, for an object with a value of another kind, or for a string that is not valid UTF-8 or
// holds a control character unescaped.
std::optional<std::vector<std::pair<std::string, std::string>>> parseStringObject(
    std::string_view text);

}  // namespace vandrel
