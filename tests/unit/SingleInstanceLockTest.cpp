/*
 * Checks the lock file that keeps a second copy of the program from running. A holder takes the
 * lock by path, and another holder on the same path is refused until the first releases it or is
 * destroyed. The file is left with mode 0600, a symlink at the lock name makes acquire report
 * unavailable, and the default path is built from XDG_RUNTIME_DIR or, when that is unset, from
 * /tmp and the user id.
 */
#include "platform/SingleInstanceLock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "support/TempFolder.h"

namespace fs = std::filesystem;
using Status = platform::SingleInstanceLock::Status;
using testing_support::TempFolder;

namespace {

TEST(SingleInstanceLock, ASecondCopyIsRefusedWhileTheFirstHoldsTheLock) {
  TempFolder folder("single-instance");
  const fs::path file = folder.path() / platform::SingleInstanceLock::kLockName;
  {
    platform::SingleInstanceLock first(file);
    ASSERT_EQ(first.acquire(), Status::acquired) << first.lastError();
    EXPECT_TRUE(first.held());

    platform::SingleInstanceLock second(file);
    EXPECT_EQ(second.acquire(), Status::alreadyRunning);
    EXPECT_FALSE(second.held());
    // Calling acquire again on a lock this object already holds still reports acquired.
    EXPECT_EQ(first.acquire(), Status::acquired) << "taking a held lock again is harmless";

    first.release();
    EXPECT_EQ(second.acquire(), Status::acquired) << "free once the first copy lets go";

    // Taking over a lock does not make it shared: a third holder is refused while second holds it.
    platform::SingleInstanceLock third(file);
    EXPECT_EQ(third.acquire(), Status::alreadyRunning);
  }
  // Every holder is gone: the destructors released the lock.
  platform::SingleInstanceLock later(file);
  EXPECT_EQ(later.acquire(), Status::acquired);

  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // Only the permission bits are compared, so the file type bits in st_mode do not matter.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(SingleInstanceLock, ALinkPlacedAtTheNameIsNotFollowed) {
  TempFolder folder("single-instance-link");
  const fs::path target = folder.path() / "victim";
  std::ofstream(target) << "keep";
  const fs::path file = folder.path() / platform::SingleInstanceLock::kLockName;
  // The link points at an ordinary file with content. acquire must refuse it as unavailable and
  // give a reason, instead of working through the link.
  fs::create_symlink(target, file);

  platform::SingleInstanceLock lock(file);
  EXPECT_EQ(lock.acquire(), Status::unavailable);
  EXPECT_FALSE(lock.lastError().empty());
}

TEST(SingleInstanceLock, DefaultPathUsesTheRuntimeFolder) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  // The value is copied because a later setenv may invalidate the pointer that getenv returned.
  const std::string savedText = saved ? saved : "";
  setenv("XDG_RUNTIME_DIR", "/run/user/4242", 1);
  EXPECT_EQ(platform::SingleInstanceLock::defaultPath(), fs::path("/run/user/4242/BRELLIC_ZIV_Search_Utility"));
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(platform::SingleInstanceLock::defaultPath(),
            fs::path("/tmp/BRELLIC_ZIV_Search_Utility-" + std::to_string(::getuid())));
  // The variable is restored only if it was set before; otherwise it stays unset, as it was.
  if (saved) setenv("XDG_RUNTIME_DIR", savedText.c_str(), 1);
}

}  // namespace
