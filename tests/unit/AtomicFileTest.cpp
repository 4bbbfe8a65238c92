/*
 * Exercises platform::replaceFilesTogether, which either gives every named file its new content or
 * leaves every file as it was. The fixture writes two existing files and names a third that does
 * not exist yet. failingFor swaps in a rename that fails for one chosen target, so a failure can
 * be tried at each position, and a folder placed at the third name makes preparation fail before
 * anything is renamed. After every run the folder listing is compared whole, which shows that no
 * temporary or set-aside files remain.
 */
#include "platform/AtomicFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/ResultAssertions.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::TempFolder;

namespace {

// Lists only the file names directly inside the folder, so any leftover temporary file changes the
// set.
std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& item : fs::directory_iterator(folder)) names.insert(item.path().filename().string());
  return names;
}

// The system's rename, except for the file named `failing`.
platform::RenameStep failingFor(const fs::path& failing) {
  // Fails with -1 and errno EIO only for the target equal to failing; every other rename goes to
  // std::rename, so temporary names and restores still succeed.
  return [failing](const fs::path& from, const fs::path& to) {
    if (to == failing) {
      errno = EIO;
      return -1;
    }
    return std::rename(from.c_str(), to.c_str());
  };
}

class ReplaceFilesTogetherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(first) << "first, old";
    std::ofstream(second) << "second, old";
  }

  // Two files that exist and one that does not yet.
  std::vector<platform::FileReplacement> replacements() const {
    return {{first, "first, new"}, {second, "second, new"}, {third, "third, new"}};
  }

  TempFolder folder{"atomic-files"};
  fs::path first = folder.path() / "first.dat";
  fs::path second = folder.path() / "second.dat";
  fs::path third = folder.path() / "third.dat";
};

TEST_F(ReplaceFilesTogetherTest, AllAreReplacedOwnerOnlyAndNothingElseIsLeft) {
  ASSERT_TRUE(succeeded(platform::replaceFilesTogether(replacements())));
  EXPECT_EQ(readFile(first), "first, new");
  EXPECT_EQ(readFile(second), "second, new");
  EXPECT_EQ(readFile(third), "third, new");
  // The newly created file must end up owner read/write only; masking with perms::all ignores the
  // special bits.
  EXPECT_EQ(fs::status(third).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"first.dat", "second.dat", "third.dat"}));
}

TEST_F(ReplaceFilesTogetherTest, WhicheverFileCannotBePutInPlaceAllStayAsTheyWere) {
  // The files are not reset between iterations, so each later run also shows that the earlier
  // failure left the old contents in place.
  for (const fs::path& failing : {first, second, third}) {
    SCOPED_TRACE(failing.filename().string());
    const platform::Result replaced = platform::replaceFilesTogether(replacements(), failingFor(failing));
    EXPECT_FALSE(replaced);
    EXPECT_NE(replaced.reason().find("cannot replace " + failing.string()), std::string::npos) << replaced.reason();
    EXPECT_EQ(readFile(first), "first, old");
    EXPECT_EQ(readFile(second), "second, old");
    EXPECT_FALSE(fs::exists(third));  // made by the replacement, removed again
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"first.dat", "second.dat"}));
  }
}

TEST_F(ReplaceFilesTogetherTest, AFileThatCannotBePreparedStopsBeforeAnyIsReplaced) {
  // A folder at the third name: the old "file" cannot be kept aside.
  fs::create_directories(third / "inside");
  const platform::Result replaced = platform::replaceFilesTogether(replacements());
  EXPECT_FALSE(replaced);
  EXPECT_NE(replaced.reason().find(third.string()), std::string::npos) << replaced.reason();
  EXPECT_EQ(readFile(first), "first, old");
  EXPECT_EQ(readFile(second), "second, old");
  // The folder and its contents are left untouched, and its name is the only entry besides the two
  // old files.
  EXPECT_TRUE(fs::is_directory(third / "inside"));
  EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"first.dat", "second.dat", "third.dat"}));
}

}  // namespace
