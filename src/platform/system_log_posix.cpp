#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/system_log.hpp"

namespace vandrel {

namespace {

constexpr const char* kLogSocket = "/dev/log";
constexpr int kUserFacility = 1 << 3;

// A socket connected to the system log, of the type the log listens with; -1 where there is none.
// It never waits: a log that does not take a line at once (a daemon that stopped reading, its
// queue full) is skipped, and the run ends as ever.
int connectToLog() {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, kLogSocket, sizeof address.sun_path - 1);
  for (int type : {SOCK_DGRAM, SOCK_STREAM}) {
    int fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
    int error = errno;
    ::close(fd);
    if (error != EPROTOTYPE) return -1;  // the other type is tried only for a log of that type
  }
  return -1;
}

// The line as syslog sends it: "<14>Jan  4 13:05:06 vandrel[4711]: ...".
std::string datagramOf(int priority, std::string_view line) {
  char stamp[32] = {};
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (::localtime_r(&now, &local) != nullptr)
    std::strftime(stamp, sizeof stamp, "%b %e %T", &local);
  return "<" + std::to_string(kUserFacility | priority) + ">" + stamp + " vandrel[" +
         std::to_string(::getpid()) + "]: " + std::string(line);
}

class Syslog : public SystemLog {
 public:
  // Connected at the first line, so that a run whose log is off never connects to it.
  ~Syslog() override {
    if (fd_ >= 0) ::close(fd_);
  }
  void write(Severity severity, std::string_view line) override {
    if (!tried_) {
      tried_ = true;
      fd_ = connectToLog();
    }
    if (fd_ < 0) return;
    int priority = severity == Severity::Error ? 3 : severity == Severity::Warning ? 4 : 6;
    std::string datagram = datagramOf(priority, line);
    int type = 0;
    socklen_t length = sizeof type;
    // A log that reads a stream takes each line ended by a NUL, as the C library sends it.
    if (::getsockopt(fd_, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM) {
      datagram += '\0';
    }
    ssize_t sent;
    do {
      sent = ::send(fd_, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
  }

  // Whether the machine has a log's socket at all.
  bool reachable() override {
    struct stat info;
    return ::stat(kLogSocket, &info) == 0 && S_ISSOCK(info.st_mode);
  }

 private:
  int fd_ = -1;
  bool tried_ = false;
};

}  // namespace

std::unique_ptr<SystemLog> makeRealSystemLog() {
  return std::make_unique<Syslog>();
}

}  // namespace vandrel
