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

// A JSON value read whole: what it is, its text (a string's, or a number as written), and the
// values it holds.
struct JsonValue {
  enum class Kind { Null, Boolean, Number, String, Array, Object };
  Kind kind = Kind::Null;
  std::string text;
  std::vector<JsonValue> items;   // an array's; an object's values, in their order
  std::vector<std::string> keys;  // an object's names, one for each of its items

  // The member of that name, where an object has one.
  const JsonValue* member(std::string_view name) const;
};

// A JSON text read whole, no deeper than depth values within values; nothing for one that is not
// JSON, is nested deeper, or holds a string that is not valid UTF-8.
std::optional<JsonValue> parseJson(std::string_view text, std::size_t depth);

}  // namespace vandrel
