/*
 * Matches a file name against the table of drop-file formats, where a "?" in a format's name
 * stands for the node, and spells those names for display.
 */
#include "config/drop_file_formats.hpp"

#include <string>

#include "files/file_system.hpp"
#include "text/tables.hpp"
#include "text/text.hpp"

namespace vandrel {

bool fitsFormat(std::string_view name, const DropFileFormat& format) {
  std::string upper = upperAscii(name);
  std::string_view pattern = format.name;
  std::size_t mark = pattern.find('?');
  if (mark == std::string_view::npos) return upper == pattern;
  std::string_view before = pattern.substr(0, mark), after = pattern.substr(mark + 1);
  // DORINFO?.DEF has 12 characters, so names of 12 or 13 fit: DORINFO1.DEF and DORINFO12.DEF, but
  // not DORINFO.DEF. The length is tested first, which keeps the subtraction below from wrapping.
  return upper.size() >= pattern.size() && upper.size() <= pattern.size() + 1 &&
         upper.compare(0, before.size(), before) == 0 &&
         upper.compare(upper.size() - after.size(), after.size(), after) == 0;
}

std::string shownName(const DropFileFormat& format) {
  std::string name(format.name);
  std::size_t mark = name.find('?');
  if (mark != std::string::npos) name.replace(mark, 1, "n");
  return name;
}

std::string dropFileNames() {
  return listOf(kDropFileFormats, shownName, ", ", " or ");
}

const DropFileFormat* formatOf(std::string_view name) {
  std::string_view base = baseNameOf(name);
  for (const DropFileFormat& format : kDropFileFormats) {
    if (fitsFormat(base, format)) return &format;
  }
  // Callers must test for null, the answer for an unknown name.
  return nullptr;
}

}  // namespace vandrel
