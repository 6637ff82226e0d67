#pragma once

#include <string>
#include <string_view>

// The drop files that boards leave for a program they start, and where in each the caller's node,
// name, location and security level are. Every reader of a drop file's name or lines, the
// configuration's DROPFILE= among them, takes them from here.
namespace vandrel {

struct DropFileFormat {
  std::string_view name;  // the file's name, in capitals; a "?" stands for the node's character
  int lines;              // the lines a file of the format has at least
  int node;               // the line of each field, 0 where the format has none
  int realName;
  int handle;  // a line beyond the format's lines is read only where the file has it
  int location;
  int level;
  int lastName;  // where the name's second half is, joined to it with a blank (DORINFO)
};

// In the order a run looks for them when no DROPFILE= names one: DOOR.SYS first, as ever.
inline constexpr DropFileFormat kDropFileFormats[] = {
    {"DOOR.SYS", 15, 4, 10, 36, 11, 15, 0},   {"DOOR32.SYS", 11, 11, 6, 7, 0, 8, 0},
    {"CHAIN.TXT", 11, 0, 3, 2, 0, 11, 0},     {"DORINFO?.DEF", 11, 0, 7, 7, 9, 11, 8},
    {"SFDOORS.DAT", 32, 24, 2, 2, 32, 11, 0}, {"CALLINFO.BBS", 4, 35, 1, 1, 3, 4, 0},
};

// DOOR.SYS, the drop file a run reads as ever when it is there.
inline constexpr const DropFileFormat& kDoorSys = kDropFileFormats[0];

// The format a file of that name has, whatever the case of its letters and its folder; nothing
// for a name no format has.
const DropFileFormat* formatOf(std::string_view name);

// The format's name as the help and the check show it: DORINFOn.DEF for DORINFO?.DEF.
std::string shownName(const DropFileFormat& format);

// The formats' names as a list: "DOOR.SYS, DOOR32.SYS, ... or CALLINFO.BBS".
std::string dropFileNames();

// Whether the name fits the format's name: its "?" stands for one or two characters, the node.
bool fitsFormat(std::string_view name, const DropFileFormat& format);

}  // namespace vandrel
