/*
 * Writes the feed piece by piece, so the document is never held whole: the head, one object for
 * each history line, then the closing brackets. Names, places and times from outside all go
 * through jsonText, which keeps a quote or backslash in them from ending the string early.
 */
#include "bulletin/feed.hpp"

#include <cstdio>

#include "history/entries.hpp"
#include "text/cp437.hpp"
#include "text/text.hpp"

namespace vandrel {

std::string jsonText(std::string_view cp437) {
  std::string text = "\"";
  for (char c : cp437) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      text += '\\';
      text += c;
    } else if (isControlByte(c)) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      text += escaped;
    } else {
      text += cp437Glyph(byte);
    }
  }
  return text + "\"";
}

void writeFeed(TextWriter& feed, const BulletinInput& input) {
  bool node = input.entry.nodeFlag;
  feed.writeBytes("{\n  \"bbs\": " + jsonText(input.bbsName) + ",\n  \"updated\": \"" +
                  isoTimeText(input.now) + "\",\n  \"callers\": [");
  // The comma goes before each object but the first. Still true after the loop, it means no
  // callers, and the array closes as [].
  bool first = true;
  forEachCaller(input.callers, [&](std::string_view line) {
    HistoryFields caller = readHistoryEntry(line, node);
    std::string object =
        std::string(first ? "\n" : ",\n") + "    {\"name\": " + jsonText(caller.name) +
        ", \"location\": " + jsonText(caller.location) + ", \"time\": " + jsonText(caller.time) +
        ", \"date\": " + jsonText(caller.date);
    if (node) object += ", \"node\": " + jsonText(caller.node);
    feed.writeBytes(object + "}");
    first = false;
  });
  feed.writeBytes(first ? "]\n}\n" : "\n  ]\n}\n");
}

}  // namespace vandrel
