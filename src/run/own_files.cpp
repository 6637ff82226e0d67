#include "run/own_files.hpp"

#include <algorithm>
#include <optional>

#include "bulletin/rip_scene.hpp"
#include "history/drop_file.hpp"

namespace vandrel {

std::vector<std::string> ownFilePlaces(FileSystem& fileSystem, const BoardFiles& board,
                                       const std::string& configFileName) {
  const std::string ownFiles[] = {board.history1,
                                  board.history2,
                                  board.workingCopy1,
                                  board.workingCopy2,
                                  board.log,
                                  board.lock,
                                  std::string(kDropFileName),
                                  configFileName,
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
