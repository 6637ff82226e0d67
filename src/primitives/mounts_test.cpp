#include "primitives/mounts.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace vandrel {
namespace {

// A machine's mounts: a disk, a share through sshfs, a folder with a blank in its name through
// bindfs, and a network volume.
constexpr std::string_view kMountinfo =
    "22 1 254:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw\n"
    "30 22 0:25 / /srv rw shared:5 - ext4 /dev/vdb1 rw\n"
    "41 30 0:40 / /srv/share rw,nosuid,nodev - fuse.sshfs bbs@host:/srv rw,user_id=0\n"
    "42 30 0:41 / /srv/My\\040Board rw - fuse.bindfs /data rw\n"
    "43 30 0:42 / /srv/sharp rw - fuse.glusterfs localhost:/vol rw\n";

std::string typeIn(std::string_view mountinfo, std::string_view path) {
  std::istringstream lines{std::string(mountinfo)};
  return fileSystemTypeIn(lines, path);
}

TEST(Mounts, ThePathTakesTheTypeOfTheLongestMountItLiesWithin) {
  struct Case {
    const char* path;
    const char* type;
  };
  const Case cases[] = {
      {"/", "ext4"},
      {"/home/bbs", "ext4"},
      {"/srv", "ext4"},
      {"/srv/share", "fuse.sshfs"},
      {"/srv/share/hist", "fuse.sshfs"},
      {"/srv/shareware", "ext4"},  // a name that only begins like a mount point
      {"/srv/My Board/node1", "fuse.bindfs"},
      {"/srv/sharp/hist", "fuse.glusterfs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(typeIn(kMountinfo, c.path), c.type);
  }
  EXPECT_EQ(typeIn("", "/srv"), "");
}

TEST(Mounts, OnlyFileSystemsThatGrantEveryLockKeepLocksToThemselves) {
  for (const char* type : {"fuse.sshfs", "fuse.smbnetfs", "fuse.bindfs"}) {
    EXPECT_TRUE(keepsLocksToItself(type)) << type;
  }
  for (const char* type : {"ext4", "nfs4", "cifs", "fuse.glusterfs", "tmpfs", ""}) {
    EXPECT_FALSE(keepsLocksToItself(type)) << type;
  }
}

}  // namespace
}  // namespace vandrel
