/*
 * Joins one folder to six fixed names. The two histories must stay in HistoryPair order, Plain
 * first, because BoardFiles::history picks them by position.
 */
#include "history/board_files.hpp"

#include "files/file_system.hpp"

namespace vandrel {

BoardFiles boardFilesIn(const std::string& folder) {
  return BoardFiles{.folder = folder,
                    .histories = {inFolder(folder, "KELVORIN.1"), inFolder(folder, "KELVORIN.2")},
                    .lock = inFolder(folder, "KELVORIN.LCK"),
                    .log = inFolder(folder, "KELVORIN.ERR"),
                    .record = inFolder(folder, "KELVORIN.JNL"),
                    .calls = inFolder(folder, "KELVORIN.LOG")};
}

}  // namespace vandrel
