#pragma once

#include <optional>
#include <string>
#include <vector>

#include "history/network_feed.hpp"
#include "run/error_trap.hpp"
#include "run/run_state.hpp"

// A network of boards in a run: the other boards' feeds read from NETWORKIN= and merged with the
// board's own callers for its /NETWORK bulletins, and the board's own feed written to NETWORKOUT=,
// where a folder tool or binkd carries it to the others.
namespace vandrel {

// The feeds of the folder, read as a run reads them: each board's newest copies first, no more
// than kFeedsPerRun files and kFeedBytes a file, each read and judged (readNetworkFeed); a feed
// of the board's own identity is left out. Never fails: a file that cannot be read is left out
// with the reason.
std::vector<NetworkFeed> readFeedsIn(FileSystem& fileSystem, const Configuration& config,
                                     const LocalTime& now);

// The board's own callers for the network, newest first, from the call log as read.
std::vector<LoggedCall> ownNetworkCallers(const Run& run);

// Reads the other boards' feeds and makes the network's list for the /NETWORK bulletins; each feed
// left out or cut is noted in the log. A failure is shown and logged, and the list is the board's
// own callers.
Next readNetworkPhase(Run& run);

// Writes the board's own feed where NETWORKOUT= says, when it changed, replaced in one step, and
// names it in binkd's flow file for each link, under the link's busy flag; a link whose flag is up
// (binkd is in a session with it) is left for a later run, with a note.
void writeNetworkFeed(Run& run);

// Where the board's own feed is written; empty without NETWORKOUT= and NETWORKID=.
std::string networkFeedPath(const Configuration& config);

// The flow file and the busy flag binkd's outbound has for a link, in its own conventions.
struct FlowFiles {
  std::string flow, busy;
};
FlowFiles flowFilesFor(const std::string& outbound, const FtnAddress& link);

}  // namespace vandrel
