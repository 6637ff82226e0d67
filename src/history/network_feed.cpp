/*
 * Writes the board's own feed as JSON, reads the feeds of other boards and merges their callers
 * with its own into one list. A feed passes its checks in a fixed order, and the first that fails
 * puts a reason into leftOut, which networkCallers takes as the sign to skip it. Moments are kept
 * as text with their zone and are turned into instants for every comparison of age or order.
 */
#include "history/network_feed.hpp"

#include <algorithm>
#include <cctype>
#include <map>

#include "config/configuration.hpp"
#include "files/file_system.hpp"
#include "history/entries.hpp"
#include "text/cp437.hpp"
#include "text/json.hpp"
#include "text/text.hpp"

namespace vandrel {

namespace {

constexpr std::string_view kPrefix = "vandrel-";
constexpr std::string_view kSuffix = ".json";
constexpr std::string_view kVersionKey = "network";

// A text of another board's, as a local caller's would be: its control characters blanks, its
// first characters only.
std::string outsideText(const JsonValue* value, std::size_t most) {
  // A missing member and one of another kind are treated alike: the text is empty and the caller
  // stays listed.
  if (value == nullptr || value->kind != JsonValue::Kind::String) return {};
  return utf8FirstCharacters(withoutControls(value->text), most);
}

std::string momentOf(const JsonValue* value) {
  // Only a text that isMoment accepts gets through, which the fixed positions cut out of it in
  // readNetworkFeed rely on.
  return value != nullptr && value->kind == JsonValue::Kind::String && isMoment(value->text)
             ? value->text
             : std::string();
}

}  // namespace

std::string networkFeedName(std::string_view id) {
  std::string name(kPrefix);
  for (char c : id) {
    // isalnum and tolower are undefined for negative values, which a plain char above 127 can be.
    auto byte = static_cast<unsigned char>(c);
    name += std::isalnum(byte) ? static_cast<char>(std::tolower(byte)) : '-';
  }
  return name + std::string(kSuffix);
}

std::optional<FeedFile> feedFileOf(std::string_view fileName) {
  FeedFile file;
  // In "vandrel-21-1-100.json.27" the suffix is found at 16, the rest is ".27" and the copy is 27.
  std::size_t end = fileName.rfind(kSuffix);
  if (end == std::string_view::npos || fileName.substr(0, kPrefix.size()) != kPrefix) {
    return std::nullopt;
  }
  std::string_view after = fileName.substr(end + kSuffix.size());
  if (!after.empty()) {
    // A copy's number: a dot and up to nine digits.
    if (after.size() < 2 || after.size() > 10 || after[0] != '.' ||
        after.substr(1).find_first_not_of("0123456789") != std::string_view::npos) {
      return std::nullopt;
    }
    file.copy = static_cast<unsigned>(std::stoul(std::string(after.substr(1))));
  }
  // The number is dropped from the name, so each copy compares equal to networkFeedName of its
  // board.
  file.feed = std::string(fileName.substr(0, end + kSuffix.size()));
  return file;
}

std::optional<std::string> networkFeedText(std::string_view id, std::string_view bbsName,
                                           const std::deque<LoggedCall>& recorded) {
  // recorded.back() below needs at least one call.
  if (recorded.empty()) return std::nullopt;
  std::string text = "{\n  \"" + std::string(kVersionKey) + "\": 1,\n  \"id\": " + jsonString(id) +
                     ",\n  \"bbs\": " + jsonString(toUtf8(bbsName)) +
                     ",\n  \"updated\": " + jsonString(recorded.back().when) +
                     ",\n  \"callers\": [";
  std::size_t listed = 0;
  // Walks from the back, where the newest call is: of 70 recorded calls the last 50 are written,
  // and the oldest 20 are not.
  for (auto call = recorded.rbegin(); call != recorded.rend() && listed < kNetworkCallers;
       ++call, ++listed) {
    // The comma goes in front of each entry but the first, as JSON allows none after the last.
    text += std::string(listed == 0 ? "\n" : ",\n") + "    {\"name\": " + jsonString(call->name) +
            ", \"location\": " + jsonString(call->location) +
            ", \"node\": " + jsonString(call->node) + ", \"when\": " + jsonString(call->when) + "}";
  }
  return text + "\n  ]\n}\n";
}

NetworkFeed readNetworkFeed(std::string_view text, std::string_view fileName, const LocalTime& now,
                            int days) {
  NetworkFeed feed;
  feed.file = std::string(fileName);
  std::optional<JsonValue> root = parseJson(text, kFeedDepth);
  const JsonValue* version = root ? root->member(kVersionKey) : nullptr;
  // The version is compared as text, so "1.0" is refused as well and no number has to be
  // converted.
  if (!root || root->kind != JsonValue::Kind::Object || version == nullptr ||
      version->kind != JsonValue::Kind::Number || version->text != "1") {
    feed.leftOut =
        "no network feed of Vandrel's (JSON with \"network\": 1, in UTF-8, values within " +
        std::to_string(kFeedDepth) + " of each other)";
    return feed;
  }
  const JsonValue* id = root->member("id");
  feed.id = id != nullptr && id->kind == JsonValue::Kind::String ? id->text : "";
  std::optional<FeedFile> named = feedFileOf(baseNameOf(fileName));
  if (!isNetworkId(feed.id)) {
    feed.leftOut = "no board's identity in it";
    // The refused text is cleared so that it does not travel on as an identity.
    feed.id.clear();
    return feed;
  }
  // Ties the content to the file: a feed in vandrel-21-1-300.json.2 has to carry an identity that
  // networkFeedName turns into vandrel-21-1-300.json. The folder and the copy's number play no
  // part.
  if (!named || named->feed != networkFeedName(feed.id)) {
    feed.leftOut = "it claims the identity " + quoted(feed.id) + ", which its name does not carry";
    return feed;
  }
  feed.bbs = outsideText(root->member("bbs"), kBbsNameLength);
  feed.updated = momentOf(root->member("updated"));
  long long instantNow = instantOf(isoTimeText(now));
  if (feed.updated.empty()) {
    feed.leftOut = "no moment of its newest call (\"updated\")";
    return feed;
  }
  // A call exactly one day ahead still passes; a second more does not.
  if (instantOf(feed.updated) > instantNow + kFeedFuture) {
    feed.leftOut = "its newest call (" + feed.updated + ") is later than a day from now";
    return feed;
  }
  // The cast comes before the multiplication, which in a 32-bit int would overflow from 24,856
  // days on.
  if (instantOf(feed.updated) < instantNow - static_cast<long long>(days) * 86400) {
    feed.leftOut =
        "older than " + std::to_string(days) + " days (its newest call " + feed.updated + ")";
    return feed;
  }
  const JsonValue* callers = root->member("callers");
  if (callers == nullptr || callers->kind != JsonValue::Kind::Array) {
    feed.leftOut = "no list of callers in it";
    return feed;
  }
  for (const JsonValue& item : callers->items) {
    std::string when = item.kind == JsonValue::Kind::Object ? momentOf(item.member("when")) : "";
    // An entry that cannot be used is counted in cut and does not cost the feed its other callers.
    // The test for an empty moment stands before instantOf, so that is not called without one.
    if (feed.callers.size() >= kFeedCallers || when.empty() ||
        instantOf(when) > instantNow + kFeedFuture) {
      ++feed.cut;
      continue;
    }
    LoggedCall call;
    call.when = when;
    // From "2027-01-04T09:30:00+01:00" come "09:30" and "01-04", the clock time at the caller's
    // board, not converted to this board's zone.
    call.time = when.substr(11, 5);
    call.date = when.substr(5, 2) + "-" + when.substr(8, 2);
    call.name = outsideText(item.member("name"), kNameColumn);
    call.location = outsideText(item.member("location"), kFeedText);
    call.node = outsideText(item.member("node"), kNodeLength);
    // The board's name and identity come from the checked feed, never from the entry itself.
    call.board = feed.bbs;
    call.boardId = feed.id;
    feed.callers.push_back(std::move(call));
  }
  return feed;
}

std::vector<LoggedCall> networkCallers(std::vector<LoggedCall> own,
                                       const std::vector<NetworkFeed>& feeds, std::size_t most) {
  // Each board's newest feed: the copies a mailer kept of older ones count for nothing.
  std::map<std::string, const NetworkFeed*> newest;
  for (const NetworkFeed& feed : feeds) {
    if (!feed.leftOut.empty()) continue;
    const NetworkFeed*& kept = newest[feed.id];
    // The pointers refer into feeds, which stays unchanged throughout. Of two copies with the same
    // instant, the one that comes first in feeds is kept.
    if (kept == nullptr || instantOf(feed.updated) > instantOf(kept->updated)) kept = &feed;
  }
  // The own callers go in first, and the stable sort keeps them ahead of other boards' callers
  // with the same instant; those boards follow in the order of their identities.
  std::vector<LoggedCall> listed = std::move(own);
  for (const auto& [id, feed] : newest) {
    listed.insert(listed.end(), feed->callers.begin(), feed->callers.end());
  }
  std::stable_sort(listed.begin(), listed.end(), [](const LoggedCall& a, const LoggedCall& b) {
    return instantOf(a.when) > instantOf(b.when);
  });
  // Cut only after sorting, so the oldest callers of the merged list are the ones that go.
  if (listed.size() > most) listed.resize(most);
  return listed;
}

}  // namespace vandrel
