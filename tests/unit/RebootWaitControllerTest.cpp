// The reboot countdown: 46 ticks from 45 down to 0, then a search; Cancel
// closes without one.

#include <gtest/gtest.h>

#include "operations/RebootWaitController.h"

namespace {

// The first tick still shows 45 and the 46th shows 0; that tick then closes the window, stops the
// timer and asks for the search. The loop gives up at 100 ticks, so a countdown that never closes
// fails instead of hanging.
TEST(RebootWaitControllerTest, ShowsFortyFiveAndSearchesAfterTheFortySixthTick) {
  RebootWaitController wait;
  wait.show();
  EXPECT_EQ(wait.countText(), "45");
  EXPECT_EQ(wait.captionText(), "Search devices after 45 seconds");
  EXPECT_TRUE(wait.timerRunning());

  std::vector<std::string> shown;
  int ticks = 0;
  while (!wait.closed() && ticks < 100) {
    wait.tick();
    ++ticks;
    shown.push_back(wait.countText());
    if (!wait.closed()) {
      EXPECT_FALSE(wait.searchRequested());
    }
  }
  EXPECT_EQ(ticks, 46);
  ASSERT_EQ(shown.size(), 46u);
  EXPECT_EQ(shown.front(), "45");
  EXPECT_EQ(shown[1], "44");
  EXPECT_EQ(shown.back(), "0");
  EXPECT_TRUE(wait.searchRequested());
  EXPECT_FALSE(wait.timerRunning());
}

TEST(RebootWaitControllerTest, CancelClosesWithoutASearchAtAnyPoint) {
  // Cancel comes after 0, 1, 20 or 45 ticks, the last being one tick short of the search. A tick
  // arriving after cancel must not request a search.
  for (const int ticksBefore : {0, 1, 20, 45}) {
    SCOPED_TRACE(ticksBefore);
    RebootWaitController wait;
    wait.show();
    for (int i = 0; i < ticksBefore; ++i) wait.tick();
    ASSERT_FALSE(wait.closed());
    wait.cancel();
    EXPECT_TRUE(wait.closed());
    EXPECT_FALSE(wait.timerRunning());
    wait.tick();  // a tick already queued by the window's timer
    EXPECT_FALSE(wait.searchRequested());
  }
}

TEST(RebootWaitControllerTest, AShorterCountdownHasOneTickMoreThanItsSeconds) {
  // With 2 seconds, the counts shown go 2, 1, 0 over three ticks, and only the third tick asks for
  // the search.
  RebootWaitController wait(2);
  wait.show();
  EXPECT_EQ(wait.captionText(), "Search devices after 2 seconds");
  wait.tick();
  wait.tick();
  EXPECT_FALSE(wait.searchRequested());
  EXPECT_EQ(wait.countText(), "1");
  wait.tick();
  EXPECT_EQ(wait.countText(), "0");
  EXPECT_TRUE(wait.searchRequested());
}

}  // namespace
