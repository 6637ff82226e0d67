#pragma once

#include <string>

#include "config/configuration.hpp"

// What the reader's notes of a configuration say to the sysop, in one table: `--check` lists
// them, and a run writes those it logs to its error log and the system log, in the same words.
namespace vandrel {

struct NoteText {
  NoteKind kind;
  bool problem;   // the configuration is not as the sysop meant it
  bool stopsRun;  // a run stops at the line, or fails
  bool runLogs;   // a run that reads on past it says so where the sysop looks
};

const NoteText& noteTextOf(NoteKind kind);

// The note in words, as `--check` shows it and a run logs it (UTF-8).
std::string describeNote(const ConfigurationNote& note);

}  // namespace vandrel
