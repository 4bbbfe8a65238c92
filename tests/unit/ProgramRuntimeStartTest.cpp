/*
 * This test checks that ProgramRuntime::start fails when a plain file takes the place of the log
 * folder under the data folder. The reason must begin with the fixed message followed by the full
 * path of LOGFILES. rfind(expected, 0) == 0 tests only a prefix, so more text may follow it.
 */
#include "app/ProgramRuntime.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "discovery/SearchManager.h"
#include "support/TempFolder.h"

using testing_support::TempFolder;

namespace {

TEST(ProgramRuntimeStartTest, ALogFolderThatCannotBeMadeIsNamed) {
  TempFolder data("runtime-start");
  std::ofstream(data.path() / ProgramRuntime::kLogFolderName) << "a file where the folder belongs";
  SearchManager manager;
  ProgramRuntime runtime(manager);
  const platform::Result started = runtime.start(data.path());
  EXPECT_FALSE(started);
  const std::string expected = "Cannot create LogFile Folder. " + (data.path() / "LOGFILES").string();
  EXPECT_EQ(started.reason().rfind(expected, 0), 0u) << started.reason();
}

}  // namespace
