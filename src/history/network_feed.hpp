#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/call_log.hpp"
#include "platform/clock.hpp"

// The feeds by which the boards of a network tell each other their callers: each board's own,
// written where its mailer or a folder tool takes it, and those of the others, which arrive in a
// folder of their own and are read as the hostile input they may be.
namespace vandrel {

// A board's own feed holds its newest calls, each with its full time.
inline constexpr std::size_t kNetworkCallers = 50;
// What is read of the other boards' feeds: a file up to 256 KiB, 64 files a run, 100 callers a
// feed, values within 16 of each other, texts to their first 200 characters, nothing timed later
// than a day after this run.
inline constexpr std::size_t kFeedBytes = 256 * 1024;
inline constexpr std::size_t kFeedsPerRun = 64;
inline constexpr std::size_t kFeedCallers = 100;
inline constexpr std::size_t kFeedDepth = 16;
inline constexpr std::size_t kFeedText = 200;
inline constexpr long long kFeedFuture = 24 * 60 * 60;
// A list of the network's callers holds as many as the board's NUMKEEP=, else this many.
inline constexpr std::size_t kNetworkListed = 100;

// The name of a board's feed, which carries its identity: vandrel-21-1-100.json for 21:1/100 (a
// letter or digit as it is in small letters, any other character a "-").
std::string networkFeedName(std::string_view id);

// The feed a file of a folder is, or a copy of, that a mailer kept under the same name and a
// number (vandrel-21-1-100.json.2): the feed's name and the copy's number (0 for the name
// itself); nothing for any other file, one still arriving included.
struct FeedFile {
  std::string feed;
  unsigned copy = 0;
};
std::optional<FeedFile> feedFileOf(std::string_view fileName);

// The board's own feed: its identity, its name, the moment of its newest call and its newest calls
// (newest last in recorded), newest first; nothing where there is no call to tell.
std::optional<std::string> networkFeedText(std::string_view id, std::string_view bbsName,
                                           const std::deque<LoggedCall>& recorded);

// Another board's feed as read.
struct NetworkFeed {
  std::string file;                 // where it was read from
  std::string id, bbs;              // the board's identity and name, UTF-8
  std::string updated;              // the moment of its newest call
  std::vector<LoggedCall> callers;  // newest first, each with the board's name and identity
  std::string leftOut;              // why the feed is not listed; empty where it is
  std::size_t cut = 0;              // its callers left out: past the bound, or timed later
};

// Reads a feed of that file name, at the moment now, for a board whose feeds older than days are
// left out; a feed that is no feed, that claims an identity its name does not carry, or that is
// timed later than a day from now is left out with the reason.
NetworkFeed readNetworkFeed(std::string_view text, std::string_view fileName, const LocalTime& now,
                            int days);

// The board's own callers and those of each board's newest feed that is listed (one feed a board,
// whatever its copies), newest first by their moments, at most most of them.
std::vector<LoggedCall> networkCallers(std::vector<LoggedCall> own,
                                       const std::vector<NetworkFeed>& feeds, std::size_t most);

}  // namespace vandrel
