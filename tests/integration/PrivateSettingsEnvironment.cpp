// Every program these tests start (and the code they run in process) reads
// its settings from a configuration folder of this test run, never from the
// user's: XDG_CONFIG_HOME points there for the whole run, and XDG_DATA_HOME
// to a data folder of the run, so that a program started without --data-dir
// never writes into the user's home. A test that needs settings of its own
// gives its program another XDG_CONFIG_HOME.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "support/TempFolder.h"

namespace {

class PrivateSettingsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    folder_ = std::make_unique<testing_support::TempFolder>("integration-config");
    setenv("XDG_CONFIG_HOME", folder_->path().c_str(), 1);
    dataHome_ = std::make_unique<testing_support::TempFolder>("integration-data");
    setenv("XDG_DATA_HOME", dataHome_->path().c_str(), 1);
  }
  void TearDown() override {
    folder_.reset();
    dataHome_.reset();
  }

 private:
  std::unique_ptr<testing_support::TempFolder> folder_;
  std::unique_ptr<testing_support::TempFolder> dataHome_;
};

[[maybe_unused]] ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new PrivateSettingsEnvironment);

}  // namespace
