#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/process.hpp"
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace vandrel {

namespace {

// The scratch files a signal must not leave behind, as the handler reads them: no memory is
// allocated and nothing is locked there. There is room for every bulletin of a configuration and
// both histories at once.
constexpr int kScratchSlots = 128;
constexpr std::size_t kPathRoom = 256;  // a scratch file's name in its folder
char scratchNames[kScratchSlots][kPathRoom];
int scratchFolders[kScratchSlots];
volatile std::sig_atomic_t scratchNoted[kScratchSlots];

constexpr int kUndoSlots = 4;
void (*volatile undoOnSignal[kUndoSlots])() = {};

extern "C" void endBySignal(int signalNumber) {
  for (int slot = 0; slot < kScratchSlots; ++slot) {
    if (scratchNoted[slot]) ::unlinkat(scratchFolders[slot], scratchNames[slot], 0);
  }
  for (auto* undo : undoOnSignal) {
    if (undo != nullptr) undo();
  }
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
}

}  // namespace

void guardProcess() {
  for (int standard = 0; standard <= 2; ++standard) {
    if (::fcntl(standard, F_GETFD) == -1 && errno == EBADF) {
      // The lowest free descriptor: the one that is closed.
      int opened = ::open("/dev/null", O_RDWR);
      if (opened >= 0 && opened != standard) ::close(opened);
    }
  }
  rlimit none{0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
#ifdef __linux__
  // Also when the system pipes core dumps to a program of its own.
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
  struct sigaction action {};
  action.sa_handler = endBySignal;
  sigemptyset(&action.sa_mask);
  const int handled[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  for (int signalNumber : handled) sigaddset(&action.sa_mask, signalNumber);
  for (int signalNumber : handled) ::sigaction(signalNumber, &action, nullptr);
  std::signal(SIGXFSZ, SIG_IGN);
}

RunUser takeOnFolderOwner() {
  if (::geteuid() != 0) return {};
  struct stat here {};
  if (::stat(".", &here) != 0) {
    return {{}, std::string("the folder it runs in cannot be looked at: ") + std::strerror(errno)};
  }
  if (here.st_uid == 0) return {};
  const uid_t user = here.st_uid;
  std::vector<char> room(16384);
  passwd entry{};
  passwd* found = nullptr;
  ::getpwuid_r(user, &entry, room.data(), room.size(), &found);
  gid_t group = here.st_gid != 0 ? here.st_gid : static_cast<gid_t>(user);
  std::string who = "the user " + std::to_string(user);
  int grouped;
  if (found != nullptr) {
    group = found->pw_gid;
    who = "the user " + std::string(found->pw_name) + " (" + std::to_string(user) + ")";
    grouped = ::initgroups(found->pw_name, group);
  } else {
    grouped = ::setgroups(0, nullptr);
  }
  auto failed = [&](const char* step) {
    return RunUser{{},
                   "taking on " + who + ", the owner of the folder it runs in: " + step + ": " +
                       std::strerror(errno)};
  };
  if (grouped != 0) return failed("its groups");
  if (::setgid(group) != 0) return failed("its group");
  if (::setuid(user) != 0) return failed("its user");
  // Checked: the run is that user alone, and cannot be root again.
  if (::getuid() != user || ::geteuid() != user || ::getgid() != group || ::getegid() != group ||
      ::setuid(0) == 0) {
    errno = EPERM;
    return failed("the change did not hold");
  }
  return {who, {}};
}

std::vector<std::string> commandWords(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

void atEndBySignal(void (*undo)()) {
  for (auto& slot : undoOnSignal) {
    if (slot == nullptr || slot == undo) {
      slot = undo;
      return;
    }
  }
}

int noteScratchFile(int folder, const std::string& name) {
  if (name.size() >= kPathRoom) return -1;
  for (int slot = 0; slot < kScratchSlots; ++slot) {
    if (scratchNoted[slot]) continue;
    std::memcpy(scratchNames[slot], name.c_str(), name.size() + 1);
    scratchFolders[slot] = folder;
    scratchNoted[slot] = 1;  // only now does a handler read the slot
    return slot;
  }
  return -1;
}

void forgetScratchFile(int slot) {
  if (slot >= 0 && slot < kScratchSlots) scratchNoted[slot] = 0;
}

}  // namespace vandrel
