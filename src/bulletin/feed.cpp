/*
 * Turns the BBS name, the run's time and the callers into one JSON object, handed to the writer
 * piece by piece: opening, one object per caller, closing. A caller's strings come from two
 * sources: the history line's own fields, in code page 437 and converted by jsonText, or, where
 * the matcher finds the line's call, the call's strings through jsonString. Time and date come
 * from the line either way.
 */
#include "bulletin/feed.hpp"

#include <cstdio>
#include <optional>

#include "history/call_log.hpp"
#include "history/entries.hpp"
#include "text/cp437.hpp"
#include "text/json.hpp"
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
  bool network = input.network != nullptr;
  feed.writeBytes("{\n  \"bbs\": " + jsonText(input.bbsName) + ",\n  \"updated\": \"" +
                  isoTimeText(input.now) + "\",\n  \"callers\": [");
  bool first = true;
  // Where a run keeps the call log: each caller's own letters and the full time of the call; in a
  // network's list, each call's board too.
  std::optional<CallMatcher> matcher = callsOf(input);
  LineLayout layout = lineLayoutOf(input.entry);
  forEachCaller(input.callers, [&](std::string_view line) {
    HistoryFieldViews caller = lineFieldsOf(line, layout);
    const LoggedCall* call = matcher ? matcher->callFor(line) : nullptr;
    std::string object =
        std::string(first ? "\n" : ",\n") +
        "    {\"name\": " + (call ? jsonString(call->name) : jsonText(caller.name)) +
        ", \"location\": " + (call ? jsonString(call->location) : jsonText(caller.location)) +
        ", \"time\": " + jsonText(caller.time) + ", \"date\": " + jsonText(caller.date);
    if (matcher) object += ", \"when\": " + (call ? jsonString(call->when) : std::string("null"));
    // A network line without a matching call gets no board and, with nodeFlag, takes its node from
    // the line.
    if (network && call != nullptr) {
      object += ", \"board\": " + jsonString(call->board) +
                ", \"board_id\": " + jsonString(call->boardId);
      if (node) object += ", \"node\": " + jsonString(call->node);
    } else if (node) {
      object += ", \"node\": " + jsonText(caller.node);
    }
    feed.writeBytes(object + "}");
    first = false;
  });
  // With no callers the bracket closes at once, giving an empty array.
  feed.writeBytes(first ? "]\n}\n" : "\n  ]\n}\n");
}

}  // namespace vandrel
