#pragma once

#include <string>
#include <vector>

#include "config/configuration.hpp"
#include "files/file_system.hpp"
#include "history/board_files.hpp"

namespace vandrel {

// Where the run's own files are: the board's files, the configuration, the RIP scene, the drop file
// DROPFILE= names, the bulletins' templates, and every drop file a board may leave in the run's
// folder.
struct OwnFiles {
  std::vector<std::string> places;
  std::string runFolder;  // the place of the run's folder, where drop files are
};

OwnFiles ownFiles(FileSystem& fileSystem, const BoardFiles& board, const Configuration& config,
                  const std::string& configFileName);

// Whether a bulletin of that name would destroy one of the run's own files.
bool namesOwnFile(FileSystem& fileSystem, const OwnFiles& own, const std::string& name);

}  // namespace vandrel
