#include "platform/mounts.hpp"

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

std::string typeOf(std::string_view mountinfo, std::uint64_t mount) {
  std::istringstream lines{std::string(mountinfo)};
  return fileSystemTypeOfMount(lines, mount);
}

TEST(Mounts, AMountIsKnownByItsNumber) {
  struct Case {
    std::uint64_t mount;
    const char* type;
  };
  const Case cases[] = {
      {22, "ext4"}, {30, "ext4"}, {41, "fuse.sshfs"}, {42, "fuse.bindfs"}, {43, "fuse.glusterfs"},
      {4, ""},  // a number that only begins like another's
      {99, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mount);
    EXPECT_EQ(typeOf(kMountinfo, c.mount), c.type);
  }
  EXPECT_EQ(typeOf("", 22), "");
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
