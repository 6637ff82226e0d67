#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

// What the tests that sweep whole runs share: reading back files and traces, and telling a file
// that is whole from one that is cut off.
namespace vandrel::testing {

// The lines of a text, each without its CR LF or LF.
std::vector<std::string> linesOf(const std::string& text);

// The listed lines of a plain bulletin: everything after its rule of equals signs.
std::vector<std::string> listedIn(const std::string& bulletin);

// How often a traced program made each system call, from strace's trace (one call a line).
std::map<std::string, int> callCounts(const std::string& trace);

// One call of a traced run: its system call, and its number among the calls of that one.
struct TracedCall {
  std::string call;
  int number;
  std::string named() const { return call + " number " + std::to_string(number); }
};

// Each call the counts hold, in turn: every place a sweep meets a run at.
std::vector<TracedCall> eachCall(const std::map<std::string, int>& counts);

// The command under strace, which meets that one call with what ("signal=KILL", "error=EIO") and
// writes no trace.
std::vector<std::string> meeting(const TracedCall& at, const std::string& what,
                                 const std::vector<std::string>& command);

// The first call of the system call whose line in the trace holds the text, or nothing.
std::optional<TracedCall> firstCallHolding(const std::string& trace, const std::string& call,
                                           const std::string& text);

// Whether a history holds its old content, or the new caller's entry (Ada Lovelace, of
// entryLength characters when that is given) followed by the old content.
bool oldOrNewHistory(const std::string& now, const std::string& old,
                     std::size_t entryLength = std::string::npos);

// Whether a bulletin is whole: its old content, or the whole new one, of wholeSize bytes (a RIP
// bulletin may be without its scene of sceneSize bytes).
bool wholeBulletin(const std::string& now, const std::string& old, std::size_t wholeSize,
                   std::size_t sceneSize = 0);

}  // namespace vandrel::testing
