/*
 * Reads JSON text into a tree of values or a flat list of string pairs, and writes UTF-8 text as a
 * JSON string. One Reader holds the position in the text, and the recursive value() hands strings
 * to it and numbers to number(), which scans on its own and then moves the Reader on. Failure
 * travels up as false or nothing, and whatever was half built is dropped by the outermost call.
 * Both parsers end by asking atEnd(), so text left over after a complete value fails the whole
 * read.
 */
#include "text/json.hpp"

#include <cstdio>

#include "text/cp437.hpp"

namespace vandrel {

namespace {

// Splits the point into groups of six bits, lowest last, behind a lead byte that tells the length:
// U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9. It does not look for surrogates;
// string() has refused or joined them before it calls.
void appendUtf8(char32_t point, std::string& out) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

// Holds only for points up to U+FFFF: the backslash, the u, four digits and the closing null take
// seven of the eight bytes. jsonString() passes nothing above U+2029.
void appendEscaped(char32_t point, std::string& out) {
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(point));
  out += escaped;
}

// Reads JSON text from a place, the place moving past what it read.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  void skipBlanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }
  // Blanks are skipped even when the character is not there, so a failed take may still move the
  // place, but only over blanks. That lets a caller try one character and then another.
  bool take(char c) {
    skipBlanks();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool atEnd() {
    skipBlanks();
    return at_ == text_.size();
  }
  std::size_t at() const { return at_; }
  void moveTo(std::size_t at) { at_ = at; }

  // Blanks before the opening quote are skipped by take(), those inside are kept. On failure the
  // place stays where the reading stopped, so a caller has to give up and not try something else
  // from there.
  std::optional<std::string> string() {
    if (!take('"')) return std::nullopt;
    std::string value;
    while (at_ < text_.size()) {
      // The characters up to the next quote, backslash or control byte, taken at once.
      std::size_t start = at_;
      while (at_ < text_.size()) {
        auto byte = static_cast<unsigned char>(text_[at_]);
        if (byte == '"' || byte == '\\' || byte < 0x20) break;
        if (byte < 0x80) {
          ++at_;
          continue;
        }
        // Decoded only to check it: the bytes themselves are copied below, and a sequence that
        // does not decode fails the string.
        char32_t point = 0;
        std::size_t length = decodeUtf8(text_, at_, point);
        if (length == 0) return std::nullopt;
        at_ += length;
      }
      value.append(text_, start, at_ - start);
      // The text ended before a closing quote; leaving the loop leads to the failure at the end.
      if (at_ >= text_.size()) break;
      char c = text_[at_];
      if (c == '"') {
        ++at_;
        return value;
      }
      // The run stopped at a quote, a control byte or a backslash. With the quote handled above
      // and the control byte refused here, only a backslash is left for the escape below.
      if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
      if (++at_ >= text_.size()) return std::nullopt;
      char escape = text_[at_++];
      switch (escape) {
        case '"':
        case '\\':
        case '/':
          value += escape;
          break;
        case 'b':
          value += '\b';
          break;
        case 'f':
          value += '\f';
          break;
        case 'n':
          value += '\n';
          break;
        case 'r':
          value += '\r';
          break;
        case 't':
          value += '\t';
          break;
        case 'u': {
          std::optional<char32_t> point = unit();
          if (!point) return std::nullopt;
          if (*point >= 0xD800 && *point <= 0xDBFF) {
            // A surrogate pair: the low half must follow.
            if (at_ + 1 >= text_.size() || text_[at_] != '\\' || text_[at_ + 1] != 'u') {
              return std::nullopt;
            }
            at_ += 2;
            std::optional<char32_t> low = unit();
            if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
            *point = 0x10000 + ((*point - 0xD800) << 10) + (*low - 0xDC00);
          } else if (*point >= 0xDC00 && *point <= 0xDFFF) {
            // A low half with no high half before it stands for no character.
            return std::nullopt;
          }
          appendUtf8(*point, value);
          break;
        }
        default:
          return std::nullopt;
      }
    }
    return std::nullopt;
  }

 private:
  std::optional<char32_t> unit() {
    if (at_ + 4 > text_.size()) return std::nullopt;
    char32_t point = 0;
    for (int i = 0; i < 4; ++i) {
      char c = text_[at_++];
      int digit = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
      if (digit < 0) return std::nullopt;
      point = point * 16 + static_cast<char32_t>(digit);
    }
    return point;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

namespace {

bool value(Reader& reader, std::string_view text, std::size_t depth, JsonValue& into);

// Keeps the number as written and converts nothing, so no digit is lost to rounding. The reader
// and into change only once the whole number has matched.
bool number(Reader& reader, std::string_view text, JsonValue& into) {
  std::size_t start = reader.at();
  std::size_t at = start;
  auto digits = [&] {
    std::size_t from = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at > from;
  };
  if (at < text.size() && text[at] == '-') ++at;
  // A leading zero stands alone: of 01 only the 0 is taken, and the 1 left behind fails the
  // caller's next check.
  if (at < text.size() && text[at] == '0') {
    ++at;
  } else if (!digits()) {
    return false;
  }
  if (at < text.size() && text[at] == '.') {
    ++at;
    if (!digits()) return false;
  }
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (!digits()) return false;
  }
  into.kind = JsonValue::Kind::Number;
  into.text = std::string(text.substr(start, at - start));
  reader.moveTo(at);
  return true;
}

// Expects into to be freshly made, since items are appended to it, and may leave it half filled on
// failure. Each level passes on depth - 1: [[1]] needs a depth of 3, while [] needs only 1,
// because an empty array returns before it descends.
bool value(Reader& reader, std::string_view text, std::size_t depth, JsonValue& into) {
  if (depth == 0) return false;
  reader.skipBlanks();
  std::size_t at = reader.at();
  if (at >= text.size()) return false;
  char c = text[at];
  if (c == '"') {
    std::optional<std::string> string = reader.string();
    if (!string) return false;
    into.kind = JsonValue::Kind::String;
    into.text = std::move(*string);
    return true;
  }
  if (c == '{') {
    reader.take('{');
    into.kind = JsonValue::Kind::Object;
    // The empty object is settled before the loop, which wants a member on every round; a comma
    // right before the closing brace therefore fails.
    if (reader.take('}')) return true;
    do {
      std::optional<std::string> key = reader.string();
      if (!key || !reader.take(':')) return false;
      JsonValue item;
      if (!value(reader, text, depth - 1, item)) return false;
      // Name and value are added together, after the value was read, so keys and items keep the
      // same length and member() can use one index for both.
      into.keys.push_back(std::move(*key));
      into.items.push_back(std::move(item));
    } while (reader.take(','));
    return reader.take('}');
  }
  if (c == '[') {
    reader.take('[');
    into.kind = JsonValue::Kind::Array;
    if (reader.take(']')) return true;
    do {
      JsonValue item;
      if (!value(reader, text, depth - 1, item)) return false;
      into.items.push_back(std::move(item));
    } while (reader.take(','));
    return reader.take(']');
  }
  // Only the beginning is compared: truex matches true, and the x left over fails in the caller.
  // The word is kept as text, which is what tells true from false.
  for (auto [word, kind] : {std::pair{std::string_view("true"), JsonValue::Kind::Boolean},
                            std::pair{std::string_view("false"), JsonValue::Kind::Boolean},
                            std::pair{std::string_view("null"), JsonValue::Kind::Null}}) {
    if (text.substr(at, word.size()) == word) {
      into.kind = kind;
      into.text = std::string(word);
      reader.moveTo(at + word.size());
      return true;
    }
  }
  return number(reader, text, into);
}

}  // namespace

// Where a name occurs twice the first one wins. The pointer leads into items, so it holds only as
// long as this value lives and its items are not changed.
const JsonValue* JsonValue::member(std::string_view name) const {
  if (kind != Kind::Object) return nullptr;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == name) return &items[i];
  }
  return nullptr;
}

std::optional<JsonValue> parseJson(std::string_view text, std::size_t depth) {
  Reader reader(text);
  JsonValue root;
  if (!value(reader, text, depth, root) || !reader.atEnd()) return std::nullopt;
  return root;
}

std::string jsonString(std::string_view utf8) {
  std::string text = "\"";
  for (std::size_t at = 0; at < utf8.size();) {
    char32_t point = 0;
    std::size_t length = decodeUtf8(utf8, at, point);
    if (length == 0) {
      text += "\xEF\xBF\xBD";
      ++at;
      continue;
    }
    if (point == '"' || point == '\\') {
      text += '\\';
      text += static_cast<char>(point);
    } else if (point < 0x20 || (point >= 0x7F && point <= 0x9F) || point == 0x2028 ||
               point == 0x2029) {
      appendEscaped(point, text);
    } else {
      text.append(utf8, at, length);
    }
    at += length;
  }
  return text + "\"";
}

// An empty object gives an empty list, which is not the same as nothing. A name that occurs twice
// is kept twice, in order.
std::optional<std::vector<std::pair<std::string, std::string>>> parseStringObject(
    std::string_view text) {
  Reader reader(text);
  std::vector<std::pair<std::string, std::string>> members;
  if (!reader.take('{')) return std::nullopt;
  if (!reader.take('}')) {
    do {
      std::optional<std::string> key = reader.string();
      if (!key || !reader.take(':')) return std::nullopt;
      std::optional<std::string> value = reader.string();
      if (!value) return std::nullopt;
      members.emplace_back(std::move(*key), std::move(*value));
    } while (reader.take(','));
    if (!reader.take('}')) return std::nullopt;
  }
  if (!reader.atEnd()) return std::nullopt;
  return members;
}

}  // namespace vandrel
