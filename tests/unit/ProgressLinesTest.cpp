// Off a terminal, running percentages and steps are dropped; every other
// status, a percentage that reached its end, the last step and a step that
// found more devices stay.

#include <gtest/gtest.h>

#include "cli/ProgressLines.h"

TEST(ProgressLinesTest, ALogGetsNoRunningPercentageATerminalGetsEverything) {
  const struct {
    const char* status;
    bool inALog;
  } cases[] = {
      {"Transmit: 40%", false}, {"Upgrading: 5%", false}, {"Transmit: 100%", true},
      {"Upgrading: 100%", true}, {"OK", true},           {"Upload timeout!", true},
      {"Export: 1000%", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProgressLines(false).showStatus(c.status), c.inALog) << c.status;
    EXPECT_TRUE(ProgressLines(true).showStatus(c.status)) << c.status;
  }
  EXPECT_FALSE(ProgressLines(false).showStep(false));
  EXPECT_TRUE(ProgressLines(false).showStep(true));
  EXPECT_TRUE(ProgressLines(false).showStep(false, true)) << "more devices found";
  EXPECT_TRUE(ProgressLines(true).showStep(false));
}
