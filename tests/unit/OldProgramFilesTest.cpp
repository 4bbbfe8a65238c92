// The files an earlier version kept beside the executable are taken over
// into the program folder once, and nothing there is ever overwritten.

#include "app/OldProgramFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/TempFolder.h"

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::TempFolder;

namespace {

// Each test gets two fresh temporary folders. old_ stands for the place beside the executable and
// new_ for the program folder.
class OldProgramFilesTest : public ::testing::Test {
 protected:
  // Parent folders are created first, so a nested file such as LOGFILES/2026-01-01.log can be
  // written in one call.
  static void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }

  TempFolder old_{"old-place"};
  TempFolder new_{"new-place"};
};

TEST_F(OldProgramFilesTest, EveryProgramFileMovesOverWithOneRecordAndASecondRunMovesNothing) {
  write(old_.path() / "key.dat", "key");
  write(old_.path() / "custom.dat", "custom");
  write(old_.path() / "CLIST", "columns");
  write(old_.path() / "LOGFILES" / "2026-01-01.log", "log");
  write(old_.path() / "HOSTENTRIES", "hosts");
  write(old_.path() / "scramble.key", "scramble");
  // The executable and the signal folder are not program files. They must stay where they are.
  write(old_.path() / "ziv-search", "the executable stays");
  write(old_.path() / "signal" / "Signal_1.bmp", "delivered, stays");

  // The record names only the moved program files, joined by ", ", followed by "from" the old
  // path, "to" the new path, and a final period.
  const std::string record = moveOldProgramFiles(old_.path(), new_.path());
  EXPECT_EQ(record, "Moved key.dat, custom.dat, CLIST, LOGFILES, HOSTENTRIES, scramble.key from " +
                        old_.path().string() + " to " + new_.path().string() + ".");
  EXPECT_EQ(readFile(new_.path() / "key.dat"), "key");
  EXPECT_EQ(readFile(new_.path() / "custom.dat"), "custom");
  EXPECT_EQ(readFile(new_.path() / "CLIST"), "columns");
  EXPECT_EQ(readFile(new_.path() / "LOGFILES" / "2026-01-01.log"), "log");
  EXPECT_EQ(readFile(new_.path() / "HOSTENTRIES"), "hosts");
  EXPECT_EQ(readFile(new_.path() / "scramble.key"), "scramble");
  // The files are moved, not copied: no program file name is left in the old place.
  for (const std::string& name : programFileNames()) EXPECT_FALSE(fs::exists(old_.path() / name)) << name;
  EXPECT_TRUE(fs::exists(old_.path() / "ziv-search"));
  EXPECT_TRUE(fs::exists(old_.path() / "signal" / "Signal_1.bmp"));
  EXPECT_FALSE(fs::exists(new_.path() / "signal"));

  // Files appearing again in the old place later are not the user's current ones.
  write(old_.path() / "key.dat", "stale");
  // The move gives "" because key.dat is now in the program folder. Any program file already there
  // blocks the move, as the next-but-one test shows, so the stale key.dat stays behind.
  EXPECT_EQ(moveOldProgramFiles(old_.path(), new_.path()), "");
  EXPECT_EQ(readFile(new_.path() / "key.dat"), "key");
}

TEST_F(OldProgramFilesTest, OnlyWhatIsThereIsMovedAndItIsNamed) {
  write(old_.path() / "CLIST", "columns");
  // When only CLIST exists, the record names only CLIST.
  EXPECT_EQ(moveOldProgramFiles(old_.path(), new_.path()),
            "Moved CLIST from " + old_.path().string() + " to " + new_.path().string() + ".");
  EXPECT_EQ(readFile(new_.path() / "CLIST"), "columns");
}

// A fresh pair of folders is made for each program file name, with old files in the old place and
// that one name already in the new place. Any single present file must stop the whole move.
TEST_F(OldProgramFilesTest, NothingMovesWhenTheProgramFolderHoldsAnyProgramFile) {
  for (const std::string& present : programFileNames()) {
    SCOPED_TRACE(present);
    TempFolder oldPlace("old-place-each");
    TempFolder newPlace("new-place-each");
    write(oldPlace.path() / "key.dat", "old key");
    write(oldPlace.path() / "custom.dat", "old custom");
    write(oldPlace.path() / "LOGFILES" / "old.log", "old log");
    // LOGFILES is a folder, so it gets a file inside it rather than text of its own.
    if (present == "LOGFILES") {
      write(newPlace.path() / present / "new.log", "new");
    } else {
      write(newPlace.path() / present, "new");
    }

    EXPECT_EQ(moveOldProgramFiles(oldPlace.path(), newPlace.path()), "");
    EXPECT_EQ(readFile(oldPlace.path() / "key.dat"), "old key");
    EXPECT_EQ(readFile(oldPlace.path() / "custom.dat"), "old custom");
    EXPECT_TRUE(fs::exists(oldPlace.path() / "LOGFILES" / "old.log"));
    // Only plain files can be read back as text, so the LOGFILES folder is checked through the old
    // log below instead.
    if (present != "LOGFILES") {
      EXPECT_EQ(readFile(newPlace.path() / present), "new");
    }
    // Old logs are never merged into a program folder that already holds files.
    EXPECT_FALSE(fs::exists(newPlace.path() / "LOGFILES" / "old.log"));
  }
}

// An empty old path, or the same folder on both sides, gives "" and moves nothing.
TEST_F(OldProgramFilesTest, NoOldPlaceOrTheSameFolderMovesNothing) {
  write(old_.path() / "key.dat", "key");
  EXPECT_EQ(moveOldProgramFiles({}, new_.path()), "");
  EXPECT_EQ(moveOldProgramFiles(old_.path(), old_.path()), "");
  EXPECT_EQ(readFile(old_.path() / "key.dat"), "key");
}

}  // namespace
