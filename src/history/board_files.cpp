#include "history/board_files.hpp"

#include "files/file_system.hpp"

namespace vandrel {

BoardFiles boardFilesIn(const std::string& folder) {
  return BoardFiles{folder, inFolder(folder, "KELVORIN.1"), inFolder(folder, "KELVORIN.2"),
                    inFolder(folder, "KELVORIN.LCK"), inFolder(folder, "KELVORIN.ERR")};
}

}  // namespace vandrel
