// What the command line cannot do while it works with devices reaches its
// standard error, once: here, the ARP entries that tell two devices sharing
// an address apart, refused to a helper without CAP_NET_ADMIN during the
// login pass.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>

#include "cli/SearchCommand.h"
#include "platform/HostRoutes.h"
#include "support/NetAdminPrivilege.h"
#include "support/NetnsLab.h"
#include "support/TempFolder.h"
#include "support/TwoHostTest.h"

using testing_support::NetnsLab;

using testing_support::dropNetAdminForGood;

namespace {

std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

class CliProblemTest : public testing_support::TwoHostTest {
 protected:
  testing_support::TempFolder data_{"cli-problem"};
};

TEST_F(CliProblemTest, ARefusedRouteChangeIsSaidOnceOnStandardError) {
  std::vector<testing_support::LabProcess> sims;
  ASSERT_NO_FATAL_FAILURE(startDevicesSharingOneAddress(data_.path(), {}, sims));
  SearchOptions options;
  options.retries = 2;
  options.intervalMs = 400;
  options.dataDir = data_.path();
  options.login = true;
  std::ostringstream out;
  std::ostringstream err;
  bool dropped = false;
  int status = -1;
  std::thread cli([&] {
    NetnsLab::Inside inside(utility_);
    dropped = dropNetAdminForGood();
    if (dropped) status = runSearchCommand(options, out, err);
  });
  cli.join();
  ASSERT_TRUE(dropped) << "cannot clear CAP_NET_ADMIN";
  EXPECT_NE(status, -1);
  EXPECT_NE(err.str().find(", 2 devices\n"), std::string::npos) << err.str();
  EXPECT_EQ(occurrences(err.str(), "ziv-cli: " + std::string(platform::routePrivilegeNotice) + "\n"), 1u)
      << err.str();
}

}  // namespace
