#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// The board's own files, all in one folder: the run's own, or the folder HISTORYDIR= names for
// every node. Every reader of these names takes them from here.
namespace vandrel {

// Which of the two histories: the plain entries ("KELVORIN.1") or the node entries
// ("KELVORIN.2").
enum class HistoryPair { Plain, Node, Count };

// One thing for each history, kept in the histories' order.
template <typename T>
using PerHistory = std::array<T, static_cast<std::size_t>(HistoryPair::Count)>;

constexpr std::size_t indexOf(HistoryPair pair) {
  return static_cast<std::size_t>(pair);
}

// The history a bulletin with or without the node column is built on.
constexpr HistoryPair pairFor(bool nodeColumn) {
  return nodeColumn ? HistoryPair::Node : HistoryPair::Plain;
}

inline constexpr PerHistory<HistoryPair> kHistoryPairs = {HistoryPair::Plain, HistoryPair::Node};

struct BoardFiles {
  std::string folder;                 // empty for the run's own folder
  PerHistory<std::string> histories;  // "KELVORIN.1" and "KELVORIN.2", newest entry first
  std::string lock;                   // "KELVORIN.LCK": one run at a time
  std::string log;                    // "KELVORIN.ERR": the error log
  std::string record;                 // "KELVORIN.JNL": the record of a commit under way
  std::string calls;                  // "KELVORIN.LOG": the call log, where a run keeps one

  const std::string& history(HistoryPair pair) const { return histories[indexOf(pair)]; }
};

// The board's files in folder; empty for the run's own.
BoardFiles boardFilesIn(const std::string& folder);

}  // namespace vandrel
