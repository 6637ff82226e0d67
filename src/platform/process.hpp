#pragma once

#include <string>
#include <vector>

namespace vandrel {

// Settings of the process itself, made once at the start, before anything is opened: standard
// input, output and error that the starter closed are opened on the null device, so that no file
// the run opens takes their place and gets the screen; a run that crashes writes no core dump into
// the node folder (the caller's data would be in it) and waits for nobody; a file that outgrows
// a limit the board set fails to be written (61) rather than ending the run. A hang-up, a BBS
// ending a slow event, Ctrl-C or a quit signal ends the run as the system would, once the scratch
// files it has on disk are removed and what atEndBySignal was given is undone.
void guardProcess();

// Who a run started as root works as. Before it opens anything, such a run takes on the owner of
// the folder it runs in, with that user's groups, unless root owns the folder: from then on the
// system decides every open as it does for the board's own runs, and no file the board's user
// could not touch is touched. A user with no passwd entry (a bare number, as in containers) gets
// no groups but the folder's (its own number where the folder's group is root's). Nothing changes
// for a run of any other user, nor on Windows.
struct RunUser {
  std::string actsAs;   // the user taken on, in words: "the user bbs (1001)"; empty: unchanged
  std::string problem;  // why the user could not be taken on whole: the run must not go on
};
RunUser takeOnFolderOwner();

// The words of the command line after the program's name, as the file system takes names: the
// bytes given on Linux, the UTF-8 of what was typed on Windows.
std::vector<std::string> commandWords(int argc, char** argv);

// Has undo run when a signal ends the run; undo must be async-signal-safe. At most a few.
void atEndBySignal(void (*undo)());

// Scratch files that a signal ending the run removes: noted while they exist, forgotten once they
// have taken their place or are gone. The name in its folder, held open by the run, is kept in
// memory prepared beforehand.
int noteScratchFile(int folder, const std::string& name);  // a slot, or -1 when none is free
void forgetScratchFile(int slot);

}  // namespace vandrel
