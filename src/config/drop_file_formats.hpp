#pragma once

#include <string>
#include <string_view>

// The drop files that boards leave for a program they start, and where in each the caller's node,
// name, location and security level are. Every reader of a drop file's name or lines, the
// configuration's DROPFILE= among them, takes them from here.
namespace vandrel {

// The line of each field, counted from 1; 0 where the format has none. A line beyond the format's
// lines is read only where the file has it.
struct DropFileFormat {
  std::string_view name;  // the file's name, in capitals; a "?" stands for the node's character
  int lines;              // the lines a file of the format has at least
  int node = 0;
  int realName;
  int handle;
  int location = 0;
  int level;
  int lastName = 0;  // where the name's second half is, joined to it with a blank (DORINFO)
  // The real name alone unless the handle is asked for, as DOOR.SYS was always read: its line
  // ends what is read, and a blank one is a caller without a name, never the handle.
  bool realNameOnly = false;
};

// In the order a run looks for them when no DROPFILE= names one: DOOR.SYS first, as ever.
inline constexpr DropFileFormat kDropFileFormats[] = {
    {.name = "DOOR.SYS",
     .lines = 15,
     .node = 4,
     .realName = 10,
     .handle = 36,
     .location = 11,
     .level = 15,
     .realNameOnly = true},
    {.name = "DOOR32.SYS", .lines = 11, .node = 11, .realName = 6, .handle = 7, .level = 8},
    {.name = "CHAIN.TXT", .lines = 11, .realName = 3, .handle = 2, .level = 11},
    {.name = "DORINFO?.DEF",
     .lines = 11,
     .realName = 7,
     .handle = 7,
     .location = 9,
     .level = 11,
     .lastName = 8},
    {.name = "SFDOORS.DAT",
     .lines = 32,
     .node = 24,
     .realName = 2,
     .handle = 2,
     .location = 32,
     .level = 11},
    {.name = "CALLINFO.BBS",
     .lines = 4,
     .node = 35,
     .realName = 1,
     .handle = 1,
     .location = 3,
     .level = 4},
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
