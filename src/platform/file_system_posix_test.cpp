/*
 * Runs the real file system of a POSIX machine against files in a temporary folder, through the
 * same interface the program uses. The cases cover how names are matched, which failure number
 * each system error becomes, and what two appenders leave behind. Bare names such as DOOR.SYS can
 * only reach the files written here while the temporary folder is the working folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "failure/failure.hpp"
#include "files/file_system.hpp"
#include "files/text_file.hpp"
#include "support/test_support.hpp"

namespace vandrel {
namespace {

using testing::readFile;
using testing::writeFile;

// The line comes back without its CR LF, so a file holding "lower\r\n" compares equal to "lower".
std::string firstLine(FileSystem& fileSystem, const std::string& name) {
  TextReader reader(fileSystem.openForReading(name));
  return reader.readTextLine();
}

class PosixFileSystemTest : public ::testing::Test {
 protected:
  // Declared before the file system, so the folder is made first and goes away last.
  testing::TempFolder folder;
  std::unique_ptr<FileSystem> fileSystem = makeRealFileSystem();
};

TEST_F(PosixFileSystemTest, FindsNamesInAnyCaseAndTakesBothSeparators) {
  writeFile(folder.file("door.sys"), "lower\r\n");
  writeFile(folder.file("Text/Bulls/bull1.txt"), "deep\r\n");
  EXPECT_EQ(firstLine(*fileSystem, "DOOR.SYS"), "lower");
  EXPECT_EQ(firstLine(*fileSystem, "TEXT\\BULLS\\BULL1.TXT"), "deep");
  // Here an absolute path joins the folder's own spelling to parts in the wrong case.
  EXPECT_EQ(firstLine(*fileSystem, folder.path() + "/TEXT/bulls/BULL1.TXT"), "deep");
  EXPECT_TRUE(fileSystem->fileExists("Door.Sys"));

  // An existing file is replaced under its own name; a new one gets the name as given.
  TextWriter existing(fileSystem->startReplacing("TEXT/BULLS/BULL1.TXT", InPlace::Never));
  // The text is compared only after close, and the writer itself adds the CR LF that the check
  // expects.
  existing.writeTextLine("new");
  existing.close();
  EXPECT_EQ(readFile(folder.file("Text/Bulls/bull1.txt")), "new\r\n");
  // Only the last part keeps its given case: TEXT still finds the folder Text, and closing with
  // nothing written is enough to make the file.
  TextWriter created(fileSystem->startReplacing("TEXT/BULL2.TXT", InPlace::Never));
  created.close();
  EXPECT_TRUE(testing::pathExists(folder.file("Text/BULL2.TXT")));
}

TEST_F(PosixFileSystemTest, MapsSystemErrorsToFailureNumbers) {
  // A plain file used as a folder in "plain/file" below must count as a missing path, not as a
  // missing file.
  writeFile(folder.file("plain"), "x");
  ::mkdir(folder.file("folder").c_str(), 0755);
  testing::expectFailure(FailureNumber::FileNotFound,
                         [&] { fileSystem->openForReading("missing"); });
  testing::expectFailure(FailureNumber::PathNotFound,
                         [&] { fileSystem->openForReading("nowhere/file"); });
  testing::expectFailure(FailureNumber::PathNotFound,
                         [&] { fileSystem->startReplacing("nowhere/file", InPlace::Never); });
  testing::expectFailure(FailureNumber::PathNotFound,
                         [&] { fileSystem->openForReading("plain/file"); });
  testing::expectFailure(FailureNumber::PathFileAccess,
                         [&] { fileSystem->openForReading("folder"); });
  testing::expectFailure(FailureNumber::PathFileAccess,
                         [&] { fileSystem->startReplacing("folder", InPlace::WhenNeeded); });
  testing::expectFailure(FailureNumber::BadFileNameOrNumber,
                         [&] { fileSystem->openForReading(""); });
  // 300 characters is more than the 255 that common POSIX file systems take for one name.
  testing::expectFailure(FailureNumber::BadFileName, [&] {
    fileSystem->startReplacing(std::string(300, 'n'), InPlace::Never);
  });
  // A DOS path with a drive letter must give a missing path, not a new file with backslashes in
  // its name.
  testing::expectFailure(FailureNumber::PathNotFound,
                         [&] { fileSystem->startReplacing("C:\\BBS\\BULL1.TXT", InPlace::Never); });
  testing::expectFailure(FailureNumber::FileNotFound, [&] { fileSystem->deleteFile("missing"); });
}

TEST_F(PosixFileSystemTest, TwoAppendersOverACtrlZEachKeepTheirLine) {
  // Two nodes that opened the log before either wrote both saw the Ctrl-Z at its end: only the
  // first writes over it.
  writeFile(folder.file("KELVORIN.ERR"), "old\r\n\x1a");
  std::unique_ptr<FileSystem> otherNode = makeRealFileSystem();
  // Both must be open before either writes, so that each remembers the six-byte file ending in
  // Ctrl-Z. The first write replaces that byte and leaves ten bytes; the second finds the end
  // changed and adds its five after them.
  std::unique_ptr<WritableFile> first = fileSystem->openForAppending("KELVORIN.ERR");
  std::unique_ptr<WritableFile> second = otherNode->openForAppending("KELVORIN.ERR");
  first->write("one\r\n");
  second->write("two\r\n");
  first->close();
  second->close();
  EXPECT_EQ(readFile(folder.file("KELVORIN.ERR")), "old\r\none\r\ntwo\r\n");
}

}  // namespace
}  // namespace vandrel
