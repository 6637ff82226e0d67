#pragma once

#include <string>
#include <string_view>

// The board's own files, all in one folder: the run's own, or the folder HISTORYDIR= names for
// every node. Every reader of these names takes them from here.
namespace vandrel {

// Which of the two histories: 1 for the plain entries, 2 for the node entries.
enum class HistoryPair { Plain = 1, Node = 2 };

struct BoardFiles {
  std::string folder;    // empty for the run's own folder
  std::string history1;  // "KELVORIN.1": plain entries, newest first
  std::string history2;  // "KELVORIN.2": node entries, newest first
  std::string lock;      // "KELVORIN.LCK": one run at a time
  std::string log;       // "KELVORIN.ERR": the error log

  const std::string& history(HistoryPair pair) const {
    return pair == HistoryPair::Plain ? history1 : history2;
  }
};

// The board's files in folder; empty for the run's own.
BoardFiles boardFilesIn(const std::string& folder);

}  // namespace vandrel
