#include "run/own_files.hpp"

#include <algorithm>
#include <optional>

#include "bulletin/rip_scene.hpp"
#include "history/drop_file.hpp"
#include "history/history_files.hpp"
#include "run/run_state.hpp"

namespace vandrel {

std::vector<std::string> ownFilePlaces(FileSystem& fileSystem, const std::string& historyFolder,
                                       const std::string& configFileName) {
  const std::string& folder = historyFolder;
  const std::string ownFiles[] = {inFolder(folder, kHistoryFile1), inFolder(folder, kHistoryFile2),
                                  inFolder(folder, kWorkingCopy1), inFolder(folder, kWorkingCopy2),
                                  inFolder(folder, kErrorLog),     inFolder(folder, kLockFile),
                                  std::string(kDropFileName),      configFileName,
                                  std::string(kSceneFile)};
  std::vector<std::string> places;
  for (const std::string& own : ownFiles) {
    if (std::optional<std::string> place = fileSystem.placeOf(own)) places.push_back(*place);
  }
  return places;
}

bool namesOwnFile(FileSystem& fileSystem, const std::vector<std::string>& ownPlaces,
                  const std::string& name) {
  std::optional<std::string> place = fileSystem.placeOf(name);
  return place && std::find(ownPlaces.begin(), ownPlaces.end(), *place) != ownPlaces.end();
}

}  // namespace vandrel
