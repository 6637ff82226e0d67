#include "bulletin/rip_scene.hpp"

#include <algorithm>
#include <memory>
#include <optional>

#include "failure/failure.hpp"
#include "files/text_file.hpp"

namespace vandrel {

namespace {

const std::string kSceneName(kSceneFile);

// A scene file of two bytes or more is the sysop's own scene. Anything at its name that is no
// file (a folder, a FIFO, a link to nothing) fails like every such name.
std::optional<RipScene> ownScene(FileSystem& fileSystem) {
  if (!fileSystem.identityOf(kSceneName)) return std::nullopt;
  RipScene scene{std::nullopt, fileSystem.openSysopFile(kSceneName)};
  char bytes[2];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    std::size_t more = scene.own->read(bytes + got, sizeof bytes - got);
    if (more == 0) break;
    got += more;
  }
  if (got < sizeof bytes) return std::nullopt;
  scene.start.assign(bytes, got);
  return scene;
}

// The scene as it was opened: the bytes already read, then the rest of the file.
class SceneFile : public ReadableFile {
 public:
  explicit SceneFile(const RipScene& scene) : scene_(scene) {}
  std::size_t read(char* buffer, std::size_t size) override {
    if (given_ < scene_.start.size()) {
      std::size_t part = std::min(size, scene_.start.size() - given_);
      scene_.start.copy(buffer, part, given_);
      given_ += part;
      return part;
    }
    return scene_.own->read(buffer, size);
  }

 private:
  const RipScene& scene_;
  std::size_t given_ = 0;
};

}  // namespace

std::array<std::string, 6> defaultRipScene(std::string_view bbsName) {
  return {
      "!|1K|*|E|e|1K|*|1B000002007C040F000F080700000F08000000|Y00000100",
      "!|1U00000N820000<><>|1UGU00HK820000<><>|1B00000200LK0404000F080700000F08000000",
      "!|1U007OHI8I0000<>Vandrel v" VANDREL_VERSION " Last callers of this board\\",
      ".<>",
      "!|1U0000HH0Z0000<><>|1B00000206XS030B010F000800000F08000000",
      "!|1U3S08DG0R0000<>" + ripText(bbsName) + "<>|w04052C0W11|#|#|#",
  };
}

std::string ripText(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    if (c == '!' || c == '|' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

bool beginsRipCommand(std::string_view line) {
  return !line.empty() && line[0] == '!';
}

void writeGuardedLine(TextWriter& out, std::string_view line) {
  if (beginsRipCommand(line)) out.writeBytes(" ");
  out.writeTextLine(line);
}

void writeGuardedLines(TextWriter& out, std::string_view lines) {
  // A run of whole lines begins a line; a "!" begins one where a line end is before it.
  std::size_t from = 0;
  for (std::size_t mark = lines.find('!'); mark != std::string_view::npos;
       mark = lines.find('!', mark + 1)) {
    if (mark > 0 && lines[mark - 1] != '\n') continue;
    out.writeBytes(lines.substr(from, mark - from));
    out.writeBytes(" ");
    from = mark;
  }
  out.writeBytes(lines.substr(from));
}

RipScene ripSceneFor(FileSystem& fileSystem, std::string_view bbsName) {
  if (std::optional<RipScene> own = ownScene(fileSystem)) return std::move(*own);
  // A scene file too short to be a scene is given up, as the default scene always replaced it;
  // the default scene itself never goes under the name of the sysop's own, so no way out of the
  // run can leave it there.
  deleteIfExists(fileSystem, kSceneName);
  return RipScene{defaultRipScene(bbsName)};
}

bool writeRipScene(const RipScene& scene, TextWriter& bulletin) {
  try {
    if (scene.defaultLines) {
      for (const std::string& line : *scene.defaultLines) bulletin.writeTextLine(line);
    } else {
      TextReader own(std::make_unique<SceneFile>(scene));
      bulletin.copyRestOf(own);
    }
    bulletin.flush();  // a failure of the scene's shows here, before the text
    return true;
  } catch (const Failure&) {
    bulletin.restart();  // the bulletin gets its text without the scene
    return false;
  }
}

}  // namespace vandrel
