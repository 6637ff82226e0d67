/*
 * Finds out whether a bulletin's name leads to a file the run itself needs. One function gathers
 * the places of those files from the board and the configuration; the other resolves a bulletin's
 * name the same way and compares places, not spellings. The list is a snapshot, so it has to be
 * made again when the board or the configuration changes.
 */
#include "run/own_files.hpp"

#include <algorithm>
#include <optional>

#include "bulletin/rip_scene.hpp"
#include "config/drop_file_formats.hpp"
#include "run/network_phase.hpp"

namespace vandrel {

namespace {

// Keeps the last separator, so "/bbs/B.TXT" gives "/bbs/". Without one, npos + 1 wraps to 0 and
// the folder is empty.
std::string folderOfPlace(const std::string& place) {
  return place.substr(0, place.find_last_of("/\\") + 1);
}

}  // namespace

OwnFiles ownFiles(FileSystem& fileSystem, const BoardFiles& board, const Configuration& config,
                  const std::string& configFileName) {
  const std::string names[] = {board.history(HistoryPair::Plain),
                               board.history(HistoryPair::Node),
                               board.log,
                               board.lock,
                               board.record,
                               board.calls,
                               networkFeedPath(config),
                               configFileName,
                               std::string(kSceneFile),
                               config.dropFile};
  OwnFiles own;
  auto add = [&](const std::string& name) {
    if (name.empty()) return;
    if (std::optional<std::string> place = fileSystem.placeOf(name)) own.places.push_back(*place);
  };
  for (const std::string& name : names) add(name);
  // The templates the bulletins are drawn from.
  for (const OutputFileEntry& entry : config.outputFiles) add(entry.templateFile);
  if (std::optional<std::string> here = fileSystem.placeOf(std::string(kDoorSys.name))) {
    own.runFolder = folderOfPlace(*here);
  }
  return own;
}

bool namesOwnFile(FileSystem& fileSystem, const OwnFiles& own, const std::string& name) {
  std::optional<std::string> place = fileSystem.placeOf(name);
  if (!place) return false;
  if (std::find(own.places.begin(), own.places.end(), *place) != own.places.end()) return true;
  // Any drop file of the run's folder, whichever the board writes this time.
  std::string folder = folderOfPlace(*place);
  // Past the folder's length only the bare file name is left, which is what formatOf is asked
  // about.
  return folder == own.runFolder && formatOf(place->substr(folder.size())) != nullptr;
}

}  // namespace vandrel
