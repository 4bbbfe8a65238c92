// The management service's metrics page: every line acceptable to the text
// exposition format, one series per device, device texts escaped; and the
// update pass's snapshot it is made from.

#include "management/MetricsExposition.h"

#include <gtest/gtest.h>

#include <memory>

#include "management/ManagementSnapshot.h"
#include "registry/DeviceRegistry.h"
#include "support/ExpositionFormatCheck.h"

namespace {

using testing_support::ExpositionSample;
using testing_support::expositionProblems;

// A device of an update pass's snapshot, its numbers read as the pass reads them.
ManagedDeviceState device(const std::string& mac, ManagedDeviceStatus status, const std::string& dbm,
                          const std::string& rate) {
  ManagedDeviceState state;
  state.macAddr = mac;
  state.deviceIp = "198.18.1.10";
  state.modelName = "ZIV-AP100";
  state.groupName = "Plant 1";
  state.firmwareVersion = "V1.0";
  state.status = status;
  state.signalDbmText = dbm;
  state.transmissionRateText = rate;
  state.signalDbm = leadingNumber(dbm);
  state.transmissionRate = leadingNumber(rate);
  return state;
}

std::vector<ExpositionSample> samplesOf(const std::string& page, const std::string& name) {
  std::vector<ExpositionSample> all;
  EXPECT_EQ(expositionProblems(page, &all), std::vector<std::string>{}) << page;
  std::vector<ExpositionSample> named;
  for (const ExpositionSample& sample : all) {
    if (sample.name == name) named.push_back(sample);
  }
  return named;
}

TEST(MetricsExpositionTest, OneSeriesPerDeviceWithItsNumbersAndLabels) {
  const std::string page = metricsExposition(
      {device("00-1C-5A-00-00-01", ManagedDeviceStatus::active, "-52", "54 Mbps"), device("00-1C-5A-00-00-02", ManagedDeviceStatus::unreachable, "", "")},
      {7, 3, 12, 1, 3.5, 1781234567.123});
  const auto up = samplesOf(page, "ziv_device_up");
  ASSERT_EQ(up.size(), 2u);
  // The identity alone: a change of status continues the same series.
  EXPECT_EQ(up[0].labels, R"(mac="00-1C-5A-00-00-01",ip="198.18.1.10",model="ZIV-AP100",group="Plant 1",firmware="V1.0")");
  EXPECT_EQ(up[0].value, "1");
  EXPECT_EQ(up[1].value, "0");
  // The status as values: one series per known status, 1 for the device's.
  std::vector<std::string> statuses;
  for (const ExpositionSample& sample : samplesOf(page, "ziv_device_status")) {
    if (sample.labels.find("00-1C-5A-00-00-02") == std::string::npos) continue;
    statuses.push_back(sample.labels.substr(sample.labels.find(",status=")) + " " + sample.value);
  }
  EXPECT_EQ(statuses, (std::vector<std::string>{R"(,status="Initial" 0)", R"(,status="Active" 0)",
                                                R"(,status="Unreachable" 1)"}));
  // A device that reports no numbers has no such series rather than a made-up one.
  const auto dbm = samplesOf(page, "ziv_device_signal_strength_dbm");
  ASSERT_EQ(dbm.size(), 1u);
  EXPECT_EQ(dbm[0].value, "-52");
  const auto rate = samplesOf(page, "ziv_device_transmission_rate_mbps");
  ASSERT_EQ(rate.size(), 1u);
  EXPECT_EQ(rate[0].value, "54");

  const struct {
    const char* name;
    const char* value;
  } counters[] = {{"ziv_management_polling_cycles_total", "7"},
                  {"ziv_management_range_passes_total", "3"},
                  {"ziv_management_devices_found_total", "12"},
                  {"ziv_management_status_log_write_failures_total", "1"},
                  // A timestamp keeps its milliseconds, and no digits of noise.
                  {"ziv_management_polling_period_seconds", "3.5"},
                  {"ziv_management_last_polling_cycle_timestamp_seconds", "1781234567.123"}};
  for (const auto& counter : counters) {
    const auto samples = samplesOf(page, counter.name);
    ASSERT_EQ(samples.size(), 1u) << counter.name;
    EXPECT_EQ(samples[0].value, counter.value) << counter.name;
  }
  EXPECT_NE(page.find("# TYPE ziv_management_last_polling_cycle_timestamp_seconds gauge\n"), std::string::npos);
}

// The server writes each page over the last one's text: a page of fewer
// devices must not keep the tail of a longer one.
TEST(MetricsExpositionTest, WrittenOverALongerPageItIsTheSamePage) {
  const std::vector<ManagedDeviceState> two = {device("00-1C-5A-00-00-01", ManagedDeviceStatus::active, "-52", "54"),
                                               device("00-1C-5A-00-00-02", ManagedDeviceStatus::active, "-60", "54")};
  const ManagementServiceCounters counters{7, 3, 12, 1, 3.5, 1781234567.123};
  std::string page;
  writeMetricsExposition(two, counters, page);
  writeMetricsExposition({two[1]}, counters, page);
  EXPECT_EQ(page, metricsExposition({two[1]}, counters));
}

TEST(MetricsExpositionTest, DeviceTextsCannotBreakALine) {
  ManagedDeviceState hostile = device("00-1C-5A-00-00-01", ManagedDeviceStatus::active, "-60.5 dBm", "1e2");
  hostile.groupName = "a \"quoted\"\nname \\ here";
  hostile.firmwareVersion = "} 1\nziv_device_up 5";
  const std::string page = metricsExposition({hostile}, {});
  const auto up = samplesOf(page, "ziv_device_up");
  ASSERT_EQ(up.size(), 1u) << page;
  EXPECT_NE(up[0].labels.find(R"(group="a \"quoted\"\nname \\ here")"), std::string::npos) << up[0].labels;
  EXPECT_EQ(samplesOf(page, "ziv_device_signal_strength_dbm").at(0).value, "-60.5");
}

// Bytes that are not UTF-8 would make Prometheus refuse every scrape: they
// become U+FFFD, and good UTF-8 stays as it is.
TEST(MetricsExpositionTest, DeviceBytesThatAreNotUtf8BecomeReplacementCharacters) {
  ManagedDeviceState odd = device("00-1C-5A-00-00-01", ManagedDeviceStatus::active, "-60", "54");
  odd.modelName = "AP\xFF\xC0\x80-5200";  // a stray byte and an overlong NUL
  odd.groupName = "Halle S\xC3\xBC" "d";     // UTF-8 as it should be
  const std::string page = metricsExposition({odd}, {});
  const auto up = samplesOf(page, "ziv_device_up");
  ASSERT_EQ(up.size(), 1u) << page;
  EXPECT_NE(up[0].labels.find("model=\"AP\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD-5200\""), std::string::npos)
      << up[0].labels;
  EXPECT_NE(up[0].labels.find("group=\"Halle S\xC3\xBC" "d\""), std::string::npos) << up[0].labels;
}

TEST(MetricsExpositionTest, LeadingNumberOfDeviceTexts) {
  const struct {
    const char* text;
    std::optional<double> expected;
  } cases[] = {{"-52", -52}, {" -52 dBm", -52}, {"54 Mbps", 54}, {"5.5", 5.5}, {"", std::nullopt},
               {"N/A", std::nullopt}, {"dBm -52", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(leadingNumber(c.text), c.expected) << c.text;
}

// The checker itself must refuse what a scraper refuses.
TEST(ExpositionFormatCheckTest, RefusesBrokenLines) {
  const char* broken[] = {
      "# TYPE m gauge\nm{a=\"x\"} 1",                  // no final line feed
      "m 1\n",                                           // no TYPE
      "# TYPE m gauge\nm{a=\"x\ny\"} 1\n",               // raw line feed in a label
      "# TYPE m gauge\nm{a=\"x\"}\n",                    // no value
      "# TYPE m gauge\nm{a=x} 1\n",                      // unquoted label
      "# TYPE m gauge\nm 1\nm 2\n",                      // series twice
      "# TYPE m gauge\nm 1\n# TYPE m gauge\n",           // TYPE twice
      "# TYPE m_count counter\nm_count 1\n",             // counter without _total
      "# TYPE m wrong\nm 1\n",                           // unknown type
  };
  for (const char* page : broken) EXPECT_FALSE(expositionProblems(page).empty()) << page;
  EXPECT_TRUE(expositionProblems("# HELP m A gauge.\n# TYPE m gauge\nm{a=\"x\\\"y\"} -1.5e3\n").empty());
}

}  // namespace

namespace {

TEST(MetricsExpositionTest, CountersTheServiceDoesNotKeepAreLeftOut) {
  const std::string page = metricsExposition({}, {5, 2, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
  EXPECT_EQ(expositionProblems(page), std::vector<std::string>{}) << page;
  EXPECT_NE(page.find("ziv_management_polling_cycles_total 5\n"), std::string::npos) << page;
  EXPECT_EQ(page.find("ziv_management_devices_found_total"), std::string::npos) << page;
  EXPECT_EQ(page.find("ziv_management_status_log_write_failures_total"), std::string::npos) << page;
  // Before the first cycle: no time at all, since a 0 would read as a
  // polling stalled since 1970.
  EXPECT_EQ(page.find("ziv_management_last_polling_cycle_timestamp_seconds"), std::string::npos) << page;
  EXPECT_EQ(page.find("ziv_management_polling_period_seconds"), std::string::npos) << page;
}

}  // namespace

#include "cli/MetricsServer.h"

namespace {

TEST(MetricsListenAddressTest, LoopbackUnlessAnAddressIsGiven) {
  const struct {
    const char* text;
    bool valid;
    const char* address;
    int port;
  } cases[] = {{"9100", true, "127.0.0.1", 9100},     {"0.0.0.0:9100", true, "0.0.0.0", 9100},
               {"198.18.0.1:80", true, "198.18.0.1", 80}, {":9100", false, "", 0},
               {"9100x", false, "", 0},                   {"0", false, "", 0},
               {"65536", false, "", 0},                   {"host:", false, "", 0}};
  for (const auto& c : cases) {
    const platform::ResultOf<ListenAddress> listen = parseListenAddress(c.text);
    EXPECT_EQ(listen.ok(), c.valid) << c.text;
    if (!c.valid) {
      EXPECT_NE(listen.reason().find("--metrics"), std::string::npos) << c.text;
      continue;
    }
    EXPECT_EQ(listen.value().address, c.address) << c.text;
    EXPECT_EQ(listen.value().port, c.port) << c.text;
  }
}

}  // namespace

// The update pass's copy of the managed records: texts as the devices report
// them, their numbers and the status read once, group and firmware beside
// them, and only the managed (directed) table.
TEST(ManagementSnapshotTest, OneCopyOfTheManagedRecordsWithNumbersAndStatus) {
  DeviceRegistry registry;
  const struct {
    const char* mac;
    std::uint8_t linkResult;
    const char* dbm;
    ManagedDeviceStatus status;
    std::optional<double> number;
  } cases[] = {{"00-1C-5A-00-00-01", 1, "-52 dBm", ManagedDeviceStatus::active, -52},
               {"00-1C-5A-00-00-02", 3, "N/A", ManagedDeviceStatus::unreachable, std::nullopt},
               {"00-1C-5A-00-00-03", 0, "", ManagedDeviceStatus::initial, std::nullopt}};
  for (const auto& c : cases) {
    auto record = std::make_unique<ZIVDevice>();
    record->macAddr = c.mac;
    record->deviceIp = "198.18.1.10";
    record->linkResult = c.linkResult;
    record->groupId = 4;
    record->groupName = "Plant 1";
    record->firmwareVersion = "V1.0";
    record->infoMap["Model name"] = "ZIV-AP100";
    if (*c.dbm != '\0') record->infoMap["Signal strength (dBm)"] = c.dbm;
    registry.addRecord(std::move(record), DeviceTableId::directed);
  }
  auto listed = std::make_unique<ZIVDevice>();
  listed->macAddr = "00-1C-5A-00-00-09";
  registry.addRecord(std::move(listed), DeviceTableId::main);

  const ManagementSnapshot snapshot = takeManagementSnapshot(registry, "2026-12-17 10:00:00,");
  EXPECT_EQ(snapshot.stamp, "2026-12-17 10:00:00,");
  ASSERT_EQ(snapshot.devices.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const ManagedDeviceState& device = snapshot.devices[i];
    SCOPED_TRACE(cases[i].mac);
    EXPECT_EQ(device.macAddr, cases[i].mac);
    EXPECT_EQ(device.status, cases[i].status);
    EXPECT_EQ(device.signalDbmText, cases[i].dbm);
    EXPECT_EQ(device.signalDbm, cases[i].number);
    EXPECT_EQ(device.modelName, "ZIV-AP100") << "the model the information reports";
    EXPECT_EQ(device.groupId, 4);
    EXPECT_EQ(device.groupName, "Plant 1");
    EXPECT_EQ(device.firmwareVersion, "V1.0");
  }
  EXPECT_EQ(managedDeviceStatusText(ManagedDeviceStatus::unreachable), "Unreachable");
  EXPECT_EQ(managedDeviceStatusText(ManagedDeviceStatus::none), "");
}
