#pragma once

#include <string>
#include <vector>

#include "history/board_files.hpp"
#include "primitives/file_system.hpp"

namespace vandrel {

// Where the run's own files are: the board's files, the drop file, the configuration and the RIP
// scene.
std::vector<std::string> ownFilePlaces(FileSystem& fileSystem, const BoardFiles& board,
                                       const std::string& configFileName);

// Whether a bulletin of that name would destroy one of the run's own files.
bool namesOwnFile(FileSystem& fileSystem, const std::vector<std::string>& ownPlaces,
                  const std::string& name);

}  // namespace vandrel
