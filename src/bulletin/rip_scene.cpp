#include "bulletin/rip_scene.hpp"

#include <optional>

#include "primitives/failure.hpp"
#include "primitives/scratch_file.hpp"
#include "primitives/text_file.hpp"

namespace vandrel {

namespace {

const std::string kSceneName(kSceneFile);
const std::string kScratchName(kSceneScratch);

// Each source up to its first Ctrl-Z, so a scene saved by a DOS editor does not hide the
// bulletin; the whole text is in "TEMP.RIP" before it takes the bulletin's place.
void combine(FileSystem& fileSystem, const std::string& bulletinName) {
  TextWriter combined(fileSystem.createForWriting(kScratchName));
  for (const std::string& source : {kSceneName, bulletinName}) {
    TextReader reader(fileSystem.openForReading(source));
    for (std::string_view chunk = reader.readChunk(); !chunk.empty(); chunk = reader.readChunk()) {
      combined.writeBytes(chunk);
    }
  }
  combined.sync();
  combined.close();
  fileSystem.moveOver(kScratchName, bulletinName);
}

// Combining shows nothing and reports no failure; the scratch file goes with its guard.
void combineQuietly(FileSystem& fileSystem, const std::string& bulletinName) {
  ScratchFile scratch(fileSystem, kScratchName);
  try {
    combine(fileSystem, bulletinName);
  } catch (const Failure&) {
    // The bulletin keeps the text it had.
  }
}

}  // namespace

std::array<std::string, 6> defaultRipScene(std::string_view bbsName) {
  return {
      "!|1K|*|E|e|1K|*|1B000002007C040F000F080700000F08000000|Y00000100",
      "!|1U00000N820000<><>|1UGU00HK820000<><>|1B00000200LK0404000F080700000F08000000",
      "!|1U007OHI8I0000<>Vandrel v1.1 Last callers of this board\\",
      ".<>",
      "!|1U0000HH0Z0000<><>|1B00000206XS030B010F000800000F08000000",
      "!|1U3S08DG0R0000<>" + std::string(bbsName) + "<>|w04052C0W11|#|#|#",
  };
}

void prependRipScene(FileSystem& fileSystem, const std::string& bulletinName,
                     std::string_view bbsName) {
  TextWriter scene(fileSystem.openForAppending(kSceneName));
  bool ownScene = scene.openedLength() < 2;
  // The default scene is written for this bulletin alone and deleted again, whatever happens.
  std::optional<ScratchFile> defaultScene;
  if (ownScene) defaultScene.emplace(fileSystem, kSceneName);
  scene.close();
  if (ownScene) {
    fileSystem.deleteFile(kSceneName);
    TextWriter fresh(fileSystem.createForWriting(kSceneName));
    for (const std::string& line : defaultRipScene(bbsName)) fresh.writeTextLine(line);
    fresh.close();
  }
  combineQuietly(fileSystem, bulletinName);
}

}  // namespace vandrel
