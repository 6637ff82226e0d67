#pragma once

#include <string>
#include <vector>

#include "primitives/file_system.hpp"

namespace vandrel {

// Where the run's own files are: the histories, their working copies, the log and the lock in
// historyFolder, the drop file, the configuration and the RIP scene.
std::vector<std::string> ownFilePlaces(FileSystem& fileSystem, const std::string& historyFolder,
                                       const std::string& configFileName);

// Whether a bulletin of that name would destroy one of the run's own files.
bool namesOwnFile(FileSystem& fileSystem, const std::vector<std::string>& ownPlaces,
                  const std::string& name);

}  // namespace vandrel
