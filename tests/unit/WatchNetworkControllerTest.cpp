// The watch's use of the sending thread: one request as a pass begins and
// one more two ticks later, never periodic sending, which another command's
// window would otherwise find still on.

#include "app/WatchNetworkController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/SearchManager.h"
#include "support/RecordingMainWindow.h"
#include "support/RecordingSearchThread.h"
#include "support/TempFolder.h"

namespace {

TEST(WatchNetworkControllerTest, EachPassSendsTwoSingleRequestsAndNoPeriodicSending) {
  testing_support::TempFolder folder("watch-controller");
  SearchManager manager;
  manager.activityLog().setFolder(folder.path());
  testing_support::RecordingMainWindow window(manager);
  testing_support::RecordingSearchThread sending;
  WatchNetworkController watch(manager, sending, window, 4);
  watch.start();
  for (int tick = 0; tick < 8; ++tick) watch.tick();
  watch.stop();
  const std::vector<std::string> pass = {"mode 0", "receive off", "send once", "send once"};
  std::vector<std::string> expected;
  for (int passes = 0; passes < 3; ++passes) expected.insert(expected.end(), pass.begin(), pass.end());
  expected.resize(expected.size() - 1);  // the third pass has only begun
  EXPECT_EQ(sending.calls, expected);
}

}  // namespace
