#pragma once

// A history entry is one line of fixed columns:
//   columns  1-28  the user's name, padded with spaces
//   columns 29-36  hh:mm and 3 spaces
//   columns 37-43  mm-dd and 2 spaces
//   node entries only: columns 44-50, a space, the node, spaces up to column 50
//   then the calling-from text, as long as it is.
// Plain entries fill "KELVORIN.1", node entries "KELVORIN.2".

#include <string>

#include "history/caller.hpp"
#include "primitives/clock.hpp"

namespace vandrel {

struct HistoryEntries {
  std::string plain;
  std::string node;
};

// Both entries of the caller, with one reading of the time and one of the date. A name over 28
// characters or a node over 6 fails with BadArgument.
HistoryEntries formatHistoryEntries(const CallerRecord& caller, Clock& clock);

}  // namespace vandrel
