// Watch mode's comparer: sequences of searches and the changes each one
// reports.

#include "discovery/NetworkWatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The defaults describe one steady device, so each step changes only the fields a case passes.
// loginState defaults to nullopt.
WatchedDevice device(const std::string& mac, const std::string& ip = "198.18.1.10",
                     const std::string& firmware = "V1", const std::string& model = "ZIV-AP100",
                     std::optional<int> loginState = std::nullopt) {
  // The parameters come in the order firmware then model, but the braces fill the fields in the
  // order model then firmware.
  return {mac, ip, model, firmware, loginState};
}

// A sorts before B. This is why every expectation lists A first, whatever order the devices are
// found in.
const std::string A = "00-1C-5A-00-00-0A";
const std::string B = "00-1C-5A-00-00-0B";

// One search's devices and the events (event name and MAC, plus the changed
// fields) it must report.
struct Step {
  std::vector<WatchedDevice> found;
  // Each string has the form that describe() builds: the event name, the MAC, then the name of
  // each changed field, all separated by single blanks.
  std::vector<std::string> expected;
};

struct Scenario {
  const char* name;
  std::vector<Step> steps;
};

// Turning each change into a string lets one EXPECT_EQ compare a whole search's reports, their
// order included.
std::string describe(const WatchChange& change) {
  std::string text = std::string(watchEventName(change.event)) + " " + change.device.macAddr;
  for (const std::string& field : change.changedFields) text += " " + field;
  return text;
}

class NetworkWatchScenarioTest : public testing::TestWithParam<Scenario> {};

// One NetworkWatch lives through every step. Each search is judged against the state that the
// earlier searches left.
TEST_P(NetworkWatchScenarioTest, EachChangeIsReportedOnceInMacOrder) {
  NetworkWatch watch;
  const std::vector<Step>& steps = GetParam().steps;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    std::vector<std::string> reported;
    for (const WatchChange& change : watch.update(steps[i].found)) reported.push_back(describe(change));
    EXPECT_EQ(reported, steps[i].expected) << "search " << i + 1;
  }
}

// This is the expectation for a search that must report nothing.
const std::vector<std::string> none;

INSTANTIATE_TEST_SUITE_P(
    Sequences, NetworkWatchScenarioTest,
    testing::Values(
        Scenario{"EmptyNetworkSaysNothing", {{{}, none}, {{}, none}, {{}, none}, {{}, none}}},
        Scenario{"QuietNetworkOnlyAppearsOnce",
                 {{{device(B), device(A)}, {"appeared " + A, "appeared " + B}},
                  {{device(A), device(B)}, none},
                  {{device(B), device(A)}, none},
                  {{device(A), device(B)}, none}}},
        Scenario{"LateDeviceAppearsWhenFirstSeen",
                 {{{device(A)}, {"appeared " + A}}, {{device(A), device(B)}, {"appeared " + B}}}},
        Scenario{"EachWatchedFieldIsAChange",
                 {{{device(A)}, {"appeared " + A}},
                  {{device(A, "198.18.1.99")}, {"changed " + A + " deviceIp"}},
                  {{device(A, "198.18.1.99", "V2")}, {"changed " + A + " firmwareVersion"}},
                  {{device(A, "198.18.1.99", "V2", "ZIV-W5200")}, {"changed " + A + " modelName"}},
                  {{device(A, "198.18.1.99", "V2", "ZIV-W5200")}, none},
                  {{device(A, "198.18.1.10", "V3")}, {"changed " + A + " deviceIp firmwareVersion modelName"}}}},
        Scenario{"LoginStateChangesOnlyBetweenKnownStates",
                 {{{device(A, "198.18.1.10", "V1", "ZIV-AP100", 1)}, {"appeared " + A}},
                  {{device(A)}, none},
                  {{device(A, "198.18.1.10", "V1", "ZIV-AP100", 1)}, none},
                  {{device(A, "198.18.1.10", "V1", "ZIV-AP100", 2)}, {"changed " + A + " loginState"}}}},
        Scenario{"StoppedAfterThreeMissedSearchesOnce",
                 {{{device(A), device(B)}, {"appeared " + A, "appeared " + B}},
                  {{device(B)}, none},
                  {{device(B)}, none},
                  {{device(B)}, {"stopped " + A}},
                  {{device(B)}, none},
                  {{device(B)}, none}}},
        Scenario{"TwoMissedSearchesAreForgiven",
                 {{{device(A)}, {"appeared " + A}},
                  {{}, none},
                  {{}, none},
                  {{device(A)}, none},
                  {{}, none},
                  {{}, none},
                  {{device(A)}, none}}},
        Scenario{"StoppedDeviceThatAnswersAppearsAgain",
                 {{{device(A)}, {"appeared " + A}},
                  {{}, none},
                  {{}, none},
                  {{}, {"stopped " + A}},
                  {{device(A, "198.18.1.77")}, {"appeared " + A}},
                  {{device(A, "198.18.1.77")}, none},
                  {{}, none},
                  {{}, none},
                  {{}, {"stopped " + A}}}},
        Scenario{"DuplicateMacCountsOnce",
                 {{{device(A), device(A, "198.18.1.99")}, {"appeared " + A}},
                  {{device(A, "198.18.1.99")}, none}}}),
    [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

// A change carries both snapshots. previous holds the state from the last search and device holds
// the new one.
TEST(NetworkWatchTest, AChangeCarriesTheDeviceBeforeAndAfter) {
  NetworkWatch watch;
  watch.update({device(A)});
  const std::vector<WatchChange> changes = watch.update({device(A, "198.18.1.99")});
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].previous.deviceIp, "198.18.1.10");
  EXPECT_EQ(changes[0].device.deviceIp, "198.18.1.99");
}

// isStopped stays false through each missed search until kMissedSearchesForStopped of them have
// passed. presentCount leaves stopped devices out, so two devices with one stopped give 1.
TEST(NetworkWatchTest, PresenceFollowsTheStoppedReports) {
  NetworkWatch watch;
  watch.update({device(A), device(B)});
  for (int i = 0; i < NetworkWatch::kMissedSearchesForStopped; ++i) {
    EXPECT_FALSE(watch.isStopped(A));
    watch.update({device(B)});
  }
  EXPECT_TRUE(watch.isStopped(A));
  EXPECT_FALSE(watch.isStopped(B));
  EXPECT_EQ(watch.presentCount(), 1u);
}

}  // namespace
