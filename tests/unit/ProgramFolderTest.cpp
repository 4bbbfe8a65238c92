// Where the program keeps the user's files when no --data-dir is given, and
// that the folder is made private.

#include "platform/ProgramFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/ResultAssertions.h"
#include "support/TempFolder.h"

namespace {

using platform::ProgramFolderEnvironment;

// From the cases, the environment fields are the data home, the home, whether sudo is in use, and
// root's home. An absolute data home gives its ziv-search subfolder. An unset, empty or relative
// one falls back to home/.local/share/ziv-search. With no home or a relative home, the result is
// an empty path. Under sudo, only root's home counts, and if it is empty the result is empty.
TEST(ProgramFolderTest, DefaultFolderFollowsTheDataHomeTheHomeAndSudo) {
  const struct {
    const char* name;
    ProgramFolderEnvironment environment;
    std::filesystem::path expected;
  } cases[] = {
      {"data home set", {"/data/home", "/home/ann", false, ""}, "/data/home/ziv-search"},
      {"data home unset", {std::nullopt, "/home/ann", false, ""}, "/home/ann/.local/share/ziv-search"},
      {"data home empty", {"", "/home/ann", false, ""}, "/home/ann/.local/share/ziv-search"},
      {"data home relative", {"data", "/home/ann", false, ""}, "/home/ann/.local/share/ziv-search"},
      {"no home at all", {std::nullopt, std::nullopt, false, ""}, ""},
      {"relative home", {std::nullopt, "home/ann", false, ""}, ""},
      // sudo keeps the user's HOME (and may keep XDG_DATA_HOME): root's own
      // home, so that no root-owned file lands in the user's folders.
      {"sudo", {std::nullopt, "/home/ann", true, "/root"}, "/root/.local/share/ziv-search"},
      {"sudo with data home", {"/home/ann/.local/share", "/home/ann", true, "/root"}, "/root/.local/share/ziv-search"},
      {"sudo without root home", {std::nullopt, "/home/ann", true, ""}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty expected path means no default folder can be named.
    EXPECT_EQ(platform::defaultProgramFolder(c.environment), c.expected);
  }
}

// The folder and its missing "share" parent are made in one call. The folder must end up with mode
// 0700.
TEST(ProgramFolderTest, AMissingFolderIsCreatedForItsOwnerOnlyAndAnExistingOneIsLeftAlone) {
  testing_support::TempFolder temp("program-folder");
  const std::filesystem::path folder = temp.path() / "share" / "ziv-search";
  ASSERT_TRUE(succeeded(platform::createPrivateFolder(folder)));
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // After the mode is loosened to 0750, a second call still succeeds and leaves 0750. An existing
  // folder's mode is never changed.
  ASSERT_EQ(::chmod(folder.c_str(), 0750), 0);
  EXPECT_TRUE(succeeded(platform::createPrivateFolder(folder)));
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0750u);
}

TEST(ProgramFolderTest, AFolderThatCannotBeMadeSaysWhy) {
  testing_support::TempFolder temp("program-folder-blocked");
  // A plain file sits where a parent folder must go. The failure reason must name that file's
  // path.
  std::ofstream(temp.path() / "file") << "x";
  const platform::Result created = platform::createPrivateFolder(temp.path() / "file" / "ziv-search");
  EXPECT_FALSE(created);
  EXPECT_NE(created.reason().find((temp.path() / "file").string()), std::string::npos) << created.reason();
}

}  // namespace
