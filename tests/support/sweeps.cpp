/*
 * Supports tests that stop or disturb a run at a chosen system call and then judge the files it
 * left. callCounts turns a strace trace into totals, eachCall spreads these into single numbered
 * calls, and meeting builds the strace command that injects a signal or an error at one of them.
 * oldOrNewHistory and wholeBulletin then tell an acceptable file from a cut one.
 */
#include "support/sweeps.hpp"

#include <algorithm>
#include <sstream>

namespace vandrel::testing {

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> listedIn(const std::string& bulletin) {
  std::vector<std::string> lines = linesOf(bulletin);
  // The rule is the first line that starts with two 0xCD bytes, the double line of code page 437;
  // without one the result is empty.
  auto rule = std::find_if(lines.begin(), lines.end(),
                           [](const std::string& line) { return line.rfind("\xCD\xCD", 0) == 0; });
  if (rule == lines.end()) return {};
  return std::vector<std::string>(rule + 1, lines.end());
}

std::map<std::string, int> callCounts(const std::string& trace) {
  std::map<std::string, int> counts;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    std::size_t paren = line.find('(');
    // strace reports exits with +++ and signals with ---; these lines are no calls.
    if (paren == std::string::npos || line.rfind("+++", 0) == 0 || line.rfind("---", 0) == 0) {
      continue;
    }
    ++counts[line.substr(0, paren)];
  }
  return counts;
}

std::vector<TracedCall> eachCall(const std::map<std::string, int>& counts) {
  std::vector<TracedCall> calls;
  for (const auto& [call, count] : counts) {
    // Numbers start at 1, as strace's when= counts: close 2 and read 1 give close 1, close 2, read
    // 1.
    for (int number = 1; number <= count; ++number) calls.push_back(TracedCall{call, number});
  }
  return calls;
}

std::vector<std::string> meeting(const TracedCall& at, const std::string& what,
                                 const std::vector<std::string>& command) {
  std::vector<std::string> words = {
      "strace",
      "-o",
      "/dev/null",
      "-e",
      "trace=" + at.call,
      "-e",
      "inject=" + at.call + ":" + what + ":when=" + std::to_string(at.number)};
  words.insert(words.end(), command.begin(), command.end());
  return words;
}

std::optional<TracedCall> firstCallHolding(const std::string& trace, const std::string& call,
                                           const std::string& text) {
  int number = 0;
  for (const std::string& line : linesOf(trace)) {
    // The bracket keeps openat lines from counting as open.
    if (line.rfind(call + "(", 0) != 0) continue;
    ++number;
    if (line.find(text) != std::string::npos) return TracedCall{call, number};
  }
  return std::nullopt;
}

bool oldOrNewHistory(const std::string& now, const std::string& old, std::size_t entryLength) {
  if (now == old) return true;
  std::size_t end = now.find("\r\n");
  if (end == std::string::npos || now.rfind("Ada Lovelace", 0) != 0) return false;
  return (entryLength == std::string::npos || end == entryLength) && now.substr(end + 2) == old;
}

bool wholeBulletin(const std::string& now, const std::string& old, std::size_t wholeSize,
                   std::size_t sceneSize) {
  // New content is judged by size alone: with wholeSize 5000 and sceneSize 1200, 3800 bytes pass
  // too.
  return now == old || now.size() == wholeSize ||
         (sceneSize > 0 && now.size() + sceneSize == wholeSize);
}

}  // namespace vandrel::testing
