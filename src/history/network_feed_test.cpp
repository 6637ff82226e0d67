// The network's feeds: their names, each read as the hostile input it may be, and the merged list.
#include "history/network_feed.hpp"

#include <gtest/gtest.h>

#include "text/json.hpp"

namespace vandrel {
namespace {

// A fixed moment keeps the age and future limits below independent of the day on which the tests
// run.
const LocalTime kNow{2027, 1, 4, 12, 0, 0, 0, 60};  // 11:00 UTC

// A feed of the board with its newest call at updated and the callers as JSON objects.
std::string feedOf(const std::string& id, const std::string& updated, const std::string& callers,
                   const std::string& version = "1") {
  // The version goes in unquoted, so a case can pass 2 or 1e999 as a JSON number. The identity
  // goes through jsonString, so a control byte in it arrives escaped and is judged by the identity
  // check, not by the parser.
  return "{\"network\": " + version + ", \"id\": " + jsonString(id) +
         ", \"bbs\": \"Far Away\", \"updated\": \"" + updated + "\", \"callers\": [" + callers +
         "]}";
}

std::string callerOf(const std::string& name, const std::string& when) {
  return "{\"name\": " + jsonString(name) +
         ", \"location\": \"Town\", \"node\": \"1\", \"when\": \"" + when + "\"}";
}

TEST(NetworkFeed, ItsNameCarriesTheBoardsIdentityAndAMailersCopiesAreKnown) {
  EXPECT_EQ(networkFeedName("21:1/100"), "vandrel-21-1-100.json");
  EXPECT_EQ(networkFeedName("Harbour.BBS@fido"), "vandrel-harbour-bbs-fido.json");
  struct Case {
    const char* file;
    std::optional<unsigned> copy;  // nothing: no feed
  };
  // The refused names each miss one part of the pattern: a dot without digits, a letter after the
  // digits, another beginning or another ending. The first three rows name the same feed and
  // differ only in the copy's number.
  const Case cases[] = {
      {"vandrel-21-1-100.json", 0u},
      {"vandrel-21-1-100.json.1", 1u},
      {"vandrel-21-1-100.json.27", 27u},
      {"vandrel-21-1-100.json.", std::nullopt},
      {"vandrel-21-1-100.json.1a", std::nullopt},
      {"0a1b2c3d.dt", std::nullopt},
      {"0a1b2c3d.hr", std::nullopt},
      {"board-21-1-100.json", std::nullopt},
      {"vandrel-21-1-100.JSN", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::optional<FeedFile> file = feedFileOf(c.file);
    // An ASSERT ends the test on a mismatch, so past the next line both optionals are known to
    // hold a value and may be dereferenced.
    ASSERT_EQ(file.has_value(), c.copy.has_value());
    if (!file) continue;
    EXPECT_EQ(file->feed, "vandrel-21-1-100.json");
    EXPECT_EQ(file->copy, *c.copy);
  }
}

TEST(NetworkFeed, AFeedThatIsNoFeedOrClaimsAnotherBoardIsLeftOutWithTheReason) {
  const std::string good = callerOf("Ada", "2027-01-04T10:00:00+01:00");
  std::string deep;
  for (int i = 0; i < 100; ++i) deep += "[";
  struct Case {
    const char* what;
    std::string text;
    std::string reason;  // the start of it; empty: the feed is listed
  };
  // The expected reason follows from the order of the checks in readNetworkFeed. The path passes
  // as an identity but becomes a name of dashes, "etc" and "passwd", so the comparison with the
  // file name refuses it. The moment on 6 January is 46 hours after kNow, past the limit of 24,
  // and the one on 1 November lies 64 days back, past the 30 allowed.
  const Case cases[] = {
      {"a good feed", feedOf("21:1/300", "2027-01-04T10:00:00+01:00", good), ""},
      {"not JSON", "{\"network\": 1, \"id\": ", "no network feed"},
      {"another version", feedOf("21:1/300", "2027-01-04T10:00:00+01:00", good, "2"),
       "no network feed"},
      {"a number out of range", feedOf("21:1/300", "2027-01-04T10:00:00+01:00", good, "1e999"),
       "no network feed"},
      {"deep nesting", feedOf("21:1/300", "2027-01-04T10:00:00+01:00", deep), "no network feed"},
      {"invalid UTF-8",
       feedOf("21:1/300", "2027-01-04T10:00:00+01:00",
              "{\"name\": \"\xC3(\", \"when\": \"2027-01-04T10:00:00+01:00\"}"),
       "no network feed"},
      {"another board's name", feedOf("21:1/400", "2027-01-04T10:00:00+01:00", good),
       "it claims the identity"},
      {"a path for an identity", feedOf("../../etc/passwd", "2027-01-04T10:00:00+01:00", good),
       "it claims the identity"},
      {"no identity", feedOf("21:1/300 \x1b[2J", "2027-01-04T10:00:00+01:00", good),
       "no board's identity"},
      {"from the future", feedOf("21:1/300", "2027-01-06T10:00:00+01:00", good),
       "its newest call (2027-01-06T10:00:00+01:00) is later than a day from now"},
      {"too old", feedOf("21:1/300", "2026-11-01T10:00:00+01:00", good), "older than 30 days"},
      {"no moment", feedOf("21:1/300", "yesterday", good), "no moment"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The folder and the copy's number in this name show that neither keeps a good feed from being
    // listed.
    NetworkFeed feed = readNetworkFeed(c.text, "/in/vandrel-21-1-300.json.2", kNow, 30);
    // rfind from position 0 matches only at the start of the text. An empty reason matches
    // anything, so the next check is the one that proves a good feed has none.
    EXPECT_EQ(feed.leftOut.rfind(c.reason, 0), 0u) << feed.leftOut;
    EXPECT_EQ(feed.leftOut.empty(), c.reason.empty()) << feed.leftOut;
  }
}

TEST(NetworkFeed, ACallersTextIsKeptToItsBoundAndTheirControlsAreBlanks) {
  std::string callers;
  // Five more than the bound. With the one put in front of them that makes 106 callers, of which
  // the first 100 are kept and 6 are counted as cut.
  for (std::size_t i = 0; i < kFeedCallers + 5; ++i) {
    if (i > 0) callers += ",";
    callers += callerOf("Caller " + std::to_string(i), "2027-01-04T09:00:00+01:00");
  }
  // This entry and the string after it bring the count of cut entries to 8. Both stand behind the
  // full list, and each is counted once.
  callers += "," + callerOf("Later", "2027-01-09T09:00:00+01:00");
  callers += ",\"not an object\"";
  // Only the escape byte becomes a blank; the display codes around it stay as plain characters.
  // Blank and codes take 15 characters, which leaves room for 13 of the 40 x's in a name of 28.
  std::string hostile =
      callerOf("\x1b[2J@CLS@|12%UN" + std::string(40, 'x'), "2027-01-04T09:30:00+01:00");
  NetworkFeed feed =
      readNetworkFeed(feedOf("21:1/300", "2027-01-04T10:00:00+01:00", hostile + "," + callers),
                      "vandrel-21-1-300.json", kNow, 30);
  ASSERT_EQ(feed.leftOut, "");
  ASSERT_EQ(feed.callers.size(), kFeedCallers);
  EXPECT_EQ(feed.cut, 8u) << "past the bound, later than a day, not a caller";
  EXPECT_EQ(feed.callers[0].name, " [2J@CLS@|12%UN" + std::string(13, 'x')) << "28 characters";
  // The time is the one written in the entry, 09:30 at +01:00, and not 08:30 in UTC.
  EXPECT_EQ(feed.callers[0].time, "09:30");
  EXPECT_EQ(feed.callers[0].date, "01-04");
  EXPECT_EQ(feed.callers[0].board, "Far Away");
  EXPECT_EQ(feed.callers[0].boardId, "21:1/300");
}

TEST(NetworkFeed, TheListHoldsEachBoardsNewestFeedOnceNewestFirstAcrossZones) {
  // Both feeds share one identity and one file name, so they count as copies of the same board's
  // feed.
  auto feed = [](const std::string& updated, const std::string& callers) {
    return readNetworkFeed(feedOf("21:1/300", updated, callers), "vandrel-21-1-300.json", kNow, 30);
  };
  // The first copy is from 08:00 UTC and the second from 10:30 UTC, so the caller "Older copy"
  // must not appear in the list.
  std::vector<NetworkFeed> feeds = {
      feed("2027-01-04T09:00:00+01:00", callerOf("Older copy", "2027-01-04T09:00:00+01:00")),
      feed("2027-01-04T11:30:00+01:00", callerOf("Tokyo", "2027-01-04T19:00:00+09:00") + "," +
                                            callerOf("Lisbon", "2027-01-04T09:45:00+00:00")),
  };
  LoggedCall own;
  // The merge needs nothing but the moment to place a call; the name serves to recognise it below.
  own.name = "Here";
  own.when = "2027-01-04T10:50:00+01:00";  // 09:50 UTC, between the two
  // Lisbon's 09:45 is already UTC, five minutes before the own caller's 09:50, which puts it last.
  std::vector<LoggedCall> listed = networkCallers({own}, feeds, 10);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].name, "Tokyo");  // 10:00 UTC
  EXPECT_EQ(listed[1].name, "Here");
  EXPECT_EQ(listed[2].name, "Lisbon");
  // With room for two, Lisbon as the oldest drops out. The feeds can be passed a second time
  // because networkCallers copies their callers and leaves them as they are.
  EXPECT_EQ(networkCallers({own}, feeds, 2).size(), 2u);
}

}  // namespace
}  // namespace vandrel
