#pragma once

#include <string>
#include <string_view>

#include "bulletin/bulletin_writer.hpp"

namespace vandrel {

// Writes the last callers as one UTF-8 JSON document (RFC 8259), for web front-ends, chat bots and
// scripts: "bbs", the BBS name; "updated", when the run made it; and "callers", newest first, each
// with its "name", "location", "time" and "date" as the history holds them, and its "node" with
// /NODE.
void writeFeed(TextWriter& feed, const BulletinInput& input);

// A text in code page 437 as a JSON string, quotes included: control characters as \u00XX.
std::string jsonText(std::string_view cp437);

}  // namespace vandrel
