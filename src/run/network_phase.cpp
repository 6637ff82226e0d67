/*
 * Brings callers from other boards' feed files into the run and sends this board's own callers out
 * in a feed. On the way in, the files of one folder are grouped by feed, read within limits and
 * merged with this board's logged calls into run.networkList. On the way out, the feed is built
 * from the same call log, replaced on disk when its text changed, and then named in the flow file
 * of each configured link. The commit calls the outgoing half after its renames, so a failure
 * there costs no history entry.
 */
#include "run/network_phase.hpp"

#include <algorithm>
#include <cstdio>
#include <map>

#include "run/run_log.hpp"
#include "text/cp437.hpp"

namespace vandrel {

namespace {

// The newest copies of a board's feed that a run reads: a mailer keeps every copy that arrives.
constexpr std::size_t kCopiesRead = 4;

// The bytes of a file up to one more than most: a longer file is known by its length alone.
std::string firstBytes(FileSystem& fileSystem, const std::string& name, std::size_t most) {
  // The loop tests the size before each read and appends whole buffers, so the result can pass
  // most by up to 16 KiB. Callers must test for a size above most and not for exactly one byte
  // more.
  std::unique_ptr<ReadableFile> file = fileSystem.openForReading(name);
  std::string bytes;
  char buffer[16 * 1024];
  while (bytes.size() <= most) {
    std::size_t got = file->read(buffer, sizeof buffer);
    if (got == 0) break;
    bytes.append(buffer, got);
  }
  return bytes;
}

std::string hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*x", digits, value);
  return text;
}

// Names the feed in a link's flow file unless a line there names it still unsent.
void nameInFlowFile(FileSystem& fileSystem, const FlowFiles& files, const std::string& feed) {
  // The caller must hold the link's busy flag, since the check for an existing line and the append
  // are separate steps.
  TextWriter flow(fileSystem.openForAppending(files.flow));  // made where there is none
  if (flow.openedLength() > 0) {
    TextReader named(flow.readWritten());  // the file appended to, not one found at its name
    while (!named.atEndOfFile()) {
      std::string_view line = named.nextLine();
      // A line of its own, or one that says to delete or empty the file once sent: still waiting.
      if (line == feed || (line.size() == feed.size() + 1 && (line[0] == '^' || line[0] == '#') &&
                           line.substr(1) == feed)) {
        return;
      }
    }
  }
  // A last line without its line end would otherwise run together with the feed's name, so a line
  // end goes first in that case.
  flow.writeBytes((flow.startsALine() ? "" : "\r\n") + feed + "\r\n");
  flow.close();
}

}  // namespace

// An empty path means that no feed is to be written; writeNetworkFeed returns on it.
std::string networkFeedPath(const Configuration& config) {
  if (config.network.outFolder.empty() || config.network.id.empty()) return {};
  return inFolder(config.network.outFolder, networkFeedName(config.network.id));
}

// Net 280, node 464 gives 0118 and 01d0, hence 011801d0.flo and 011801d0.bsy. Point 5 of that node
// gives 00000005.flo inside the folder 011801d0.pnt.
FlowFiles flowFilesFor(const std::string& outbound, const FtnAddress& link) {
  // Net and node in four hexadecimal digits each; a point's flow file in its node's .pnt folder.
  std::string base = hex(link.net, 4) + hex(link.node, 4);
  std::string folder = outbound;
  if (link.point != 0) {
    folder = inFolder(outbound, base + ".pnt");
    base = hex(link.point, 8);
  }
  return FlowFiles{inFolder(folder, base + ".flo"), inFolder(folder, base + ".bsy")};
}

std::vector<NetworkFeed> readFeedsIn(FileSystem& fileSystem, const Configuration& config,
                                     const LocalTime& now) {
  const NetworkSettings& network = config.network;
  // Each feed's copies, the newest (the highest number) first.
  std::map<std::string, std::vector<std::pair<unsigned, std::string>>> copies;
  for (const std::string& name : fileSystem.filesIn(network.inFolder)) {
    if (std::optional<FeedFile> file = feedFileOf(name))
      copies[file->feed].push_back({file->copy, name});
  }
  std::vector<NetworkFeed> feeds;
  std::size_t skipped = 0;
  for (auto& [feed, files] : copies) {
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = 0; i < files.size(); ++i) {
      // Both limits count entries that were left out as well as those read. The map goes through
      // feeds in name order, so when kFeedsPerRun is reached the later names lose their turn.
      if (i >= kCopiesRead || feeds.size() >= kFeedsPerRun) {
        ++skipped;
        continue;
      }
      const std::string& name = files[i].second;
      std::string path = inFolder(network.inFolder, name);
      NetworkFeed read;
      // A failure on one file becomes its leftOut text, so the other files are still read. A
      // failure to list the folder is not caught here and reaches the caller's step.
      try {
        std::string bytes = firstBytes(fileSystem, path, kFeedBytes);
        if (bytes.size() > kFeedBytes) {
          read.file = name;
          read.leftOut = "larger than " + std::to_string(kFeedBytes / 1024) + " KiB";
        } else {
          read = readNetworkFeed(bytes, name, now, network.days);
        }
      } catch (const Failure& failure) {
        read.file = name;
        read.leftOut = "it cannot be read: " + failure.detail;
      }
      if (read.leftOut.empty() && read.id == network.id) read.leftOut = "this board's own feed";
      feeds.push_back(std::move(read));
    }
  }
  if (skipped > 0) {
    // This last entry stands for no single file: with six copies of one feed and room for them,
    // four are read and it says "2 more files".
    NetworkFeed more;
    more.file = std::to_string(skipped) + (skipped == 1 ? " more file" : " more files");
    more.leftOut = "beyond the " + std::to_string(kCopiesRead) +
                   " newest copies of a feed and the " + std::to_string(kFeedsPerRun) +
                   " files a run reads";
    feeds.push_back(std::move(more));
  }
  return feeds;
}

std::vector<LoggedCall> ownNetworkCallers(const Run& run) {
  std::vector<LoggedCall> own;
  if (!run.callLog) return own;
  std::string board = toUtf8(run.config.bbsName);
  // Walks the call log from its end, so the call recorded last comes first.
  for (auto call = run.callLog->recorded.rbegin(); call != run.callLog->recorded.rend(); ++call) {
    own.push_back(*call);
    own.back().board = board;
    own.back().boardId = run.config.network.id;
  }
  return own;
}

Next readNetworkPhase(Run& run) {
  const Configuration& config = run.config;
  if (!usesNetwork(config)) return Next::GoOn;
  std::size_t most = std::min<std::size_t>(config.numKeep.value_or(kNetworkListed), kCallsAtHand);
  if (!config.network.outFolder.empty() && config.network.id.empty()) {
    logNote(run, "NETWORKOUT= without NETWORKID=: no network feed is written");
  }
  if (!config.network.inFolder.empty()) {
    auto read = [&] {
      run.networkFeeds = readFeedsIn(run.platform.fileSystem, config, run.platform.clock.now());
    };
    // The answer is ignored on purpose: after a trapped failure the list is still built, from this
    // board's own calls and whatever networkFeeds holds.
    runStep(run, TrapZone::LoggedGoesOn, read);
  }
  for (const NetworkFeed& feed : run.networkFeeds) {
    std::string where = inFolder(config.network.inFolder, feed.file);
    // Matches the exact words set in readFeedsIn, so both must change together or every run would
    // log the board's own feed.
    if (!feed.leftOut.empty() && feed.leftOut != "this board's own feed") {
      logNote(run, "network feed " + where + " left out: " + feed.leftOut);
    } else if (feed.cut > 0) {
      logNote(run, "network feed " + where + ": " + std::to_string(feed.cut) +
                       " callers left out (past " + std::to_string(kFeedCallers) +
                       ", or timed later than a day from now)");
    }
  }
  run.networkList = networkCallers(ownNetworkCallers(run), run.networkFeeds, most);
  return Next::GoOn;
}

void writeNetworkFeed(Run& run) {
  FileSystem& fileSystem = run.platform.fileSystem;
  const Configuration& config = run.config;
  std::string path = networkFeedPath(config);
  if (path.empty() || !run.callLog) return;
  std::optional<std::string> text =
      networkFeedText(config.network.id, config.bbsName, run.callLog->recorded);
  if (!text) return;
  // Only a feed that changed goes out again.
  if (fileSystem.fileExists(path) && firstBytes(fileSystem, path, kFeedBytes) == *text) return;
  // The new feed is closed before any flow file names it, so a mailer never finds a name whose
  // content is still being written.
  TextWriter feed(fileSystem.startReplacing(path, InPlace::Never));
  feed.writeBytes(*text);
  feed.finish();
  feed.close();
  std::string named = fileSystem.fullName(path);
  for (const std::string& link : config.network.links) {
    std::optional<FtnAddress> address = parseFtnAddress(link);
    if (!address) continue;
    FlowFiles files = flowFilesFor(config.network.outFolder, *address);
    // False means the flag is already up, so this link is passed over and its flag left alone; the
    // other links still get their turn.
    if (!fileSystem.createFlag(files.busy)) {
      logNote(run, "network feed for " + link + ": " + files.busy +
                       " is up (binkd is in a session with it): a later run names the feed");
      continue;
    }
    try {
      nameInFlowFile(fileSystem, files, named);
    } catch (...) {
      // The flag has to come down on failure too, or the link would look busy to later runs. The
      // rethrow ends the loop, leaving the remaining links without the feed's name.
      deleteIfExists(fileSystem, files.busy);
      throw;
    }
    fileSystem.deleteFile(files.busy);
  }
}

}  // namespace vandrel
