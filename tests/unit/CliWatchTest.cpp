// `ziv-cli search --watch`: its options and the JSON line of each change.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/CliOptions.h"
#include "cli/WatchCommand.h"
#include "discovery/NetworkWatch.h"

namespace {

// With --watch, --interval counts seconds between searches (watchIntervalSeconds, default 10) and
// intervalMs stays unset. Without --watch the same option is the search's interval in
// milliseconds.
TEST(CliWatchOptionsTest, IntervalCountsSecondsOnlyWhenWatching) {
  const ParsedCommandLine watching = parseCommandLine({"search", "--watch", "--interval", "3"});
  ASSERT_EQ(watching.error, "");
  EXPECT_TRUE(watching.search.watch);
  EXPECT_EQ(watching.search.watchIntervalSeconds, 3);
  EXPECT_FALSE(watching.search.intervalMs.has_value());

  const ParsedCommandLine byDefault = parseCommandLine({"search", "--watch"});
  ASSERT_EQ(byDefault.error, "");
  EXPECT_EQ(byDefault.search.watchIntervalSeconds, 10);

  const ParsedCommandLine single = parseCommandLine({"search", "--interval", "300"});
  ASSERT_EQ(single.error, "");
  EXPECT_FALSE(single.search.watch);
  EXPECT_EQ(single.search.intervalMs, 300);
}

// Matched by fragment. A watch cannot be directed, log in or set retries, and a zero interval is
// refused.
TEST(CliWatchOptionsTest, RefusesWhatAWatchCannotDo) {
  const struct {
    std::vector<std::string> args;
    const char* errorPart;
  } cases[] = {
      {{"search", "--watch", "--ip", "198.18.1.4"}, "not with --ip or --range"},
      {{"search", "--range", "198.18.1.4-198.18.1.9", "--watch"}, "not with --ip or --range"},
      {{"search", "--watch", "--login"}, "not with --login"},
      {{"search", "--watch", "--retries", "2"}, "not with --retries"},
      {{"search", "--watch", "--interval", "0"}, "--interval"},
  };
  for (const auto& c : cases) {
    const ParsedCommandLine parsed = parseCommandLine(c.args);
    EXPECT_NE(parsed.error.find(c.errorPart), std::string::npos) << c.args.back() << ": " << parsed.error;
  }
}

// watchChangeLine yields one JSON object per event. A field that holds a newline is escaped, so
// each event stays on a single output line.
TEST(WatchChangeLineTest, EachEventIsOneJsonLineWithTheDevice) {
  const WatchedDevice before{"00-1C-5A-00-00-01", "198.18.1.10", "ZIV-AP100", "V1", std::nullopt};
  WatchedDevice after = before;
  after.deviceIp = "198.18.1.99";
  after.firmwareVersion = "V2\n";

  // An appeared event carries only event and the four device texts. The nullopt member of
  // WatchedDevice adds no key, since the expected object has exactly five.
  const std::string appeared = watchChangeLine({WatchEvent::appeared, before, {}, {}});
  EXPECT_EQ(appeared.find('\n'), std::string::npos);
  EXPECT_EQ(nlohmann::json::parse(appeared),
            (nlohmann::json{{"event", "appeared"}, {"macAddr", "00-1C-5A-00-00-01"}, {"deviceIp", "198.18.1.10"},
                            {"modelName", "ZIV-AP100"}, {"firmwareVersion", "V1"}}));

  // A changed event carries the new values, the list of changed names, and "previous" holding the
  // old values of only those names.
  const std::string changed =
      watchChangeLine({WatchEvent::changed, after, before, {"deviceIp", "firmwareVersion"}});
  EXPECT_EQ(changed.find('\n'), std::string::npos) << changed;
  const nlohmann::json line = nlohmann::json::parse(changed);
  EXPECT_EQ(line["event"], "changed");
  EXPECT_EQ(line["deviceIp"], "198.18.1.99");
  EXPECT_EQ(line["firmwareVersion"], "V2\n");
  EXPECT_EQ(line["changed"], (nlohmann::json{"deviceIp", "firmwareVersion"}));
  EXPECT_EQ(line["previous"], (nlohmann::json{{"deviceIp", "198.18.1.10"}, {"firmwareVersion", "V1"}}));

  // A stopped event keeps the same line shape, with event "stopped".
  EXPECT_EQ(nlohmann::json::parse(watchChangeLine({WatchEvent::stopped, before, {}, {}}))["event"], "stopped");
}

}  // namespace
