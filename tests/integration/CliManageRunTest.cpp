// `ziv-cli manage run` end to end: the management database prepared with
// `ziv-cli manage`, the headless console in one private namespace, ziv-sim's
// devices in another.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "access/ScramblingKeyFile.h"
#include "access/UtilityPasswordFile.h"
#include "management/CppSQLite3DB.h"
#include "support/ExpositionFormatCheck.h"
#include "support/ResultAssertions.h"
#include "support/TempFolder.h"
#include "support/TwoHostTest.h"
#include "support/WaitUntil.h"

using namespace std::chrono_literals;
using nlohmann::json;
using testing_support::TempFolder;

namespace {

// Path of the built ziv-cli, run on the utility host.
const std::string kCli = std::string(ZIV_BIN_DIR) + "/ziv-cli";
// Stored scrambled by SetUp and in plain text at passwordFileName().
const std::string kUtilityPassword = "utility-Pw9";

// A ziv-sim device entry without a password field.
json simDevice(const std::string& mac, const std::string& ip, const std::string& model) {
  return {{"macAddr", mac}, {"deviceIp", ip}, {"netMask", "255.255.0.0"}, {"modelName", model}};
}

// The service manager's end of NOTIFY_SOCKET: a datagram socket in the
// test's folder, read without waiting.
class NotifySocket {
 public:
  // Makes a non-blocking datagram socket bound to `path`; bound() is false if either the socket or
  // the bind failed, and the tests assert on it before pointing NOTIFY_SOCKET here.
  explicit NotifySocket(const std::filesystem::path& path) : path_(path) {
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
    bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  }
  ~NotifySocket() {
    // The descriptor is closed only when the socket was made.
    if (fd_ >= 0) ::close(fd_);
  }
  bool bound() const { return bound_; }
  // Every message so far, in the order they came.
  const std::vector<std::string>& messages() {
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd_, buffer, sizeof(buffer), 0)) > 0;) messages_.emplace_back(buffer, n);
    return messages_;
  }
  // The index of the first message from `from` on that starts with `text`.
  std::optional<std::size_t> find(const std::string& text, std::size_t from = 0) {
    const auto& all = messages();
    for (std::size_t i = from; i < all.size(); ++i) {
      if (all[i].rfind(text, 0) == 0) return i;
    }
    return std::nullopt;
  }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  bool bound_ = false;
  std::vector<std::string> messages_;
};

// Splits on '\n' only, so each line of a CRLF file keeps its '\r', which is why the status log
// checks end in \r.
std::vector<std::string> linesOf(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  std::istringstream text(testing_support::readFile(file));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

class CliManageRunTest : public testing_support::TwoHostTest {
 protected:
  // The key comes first because the utility password is scrambled with it; the plain copy is what
  // each ziv-cli run reads.
  void SetUp() override {
    TwoHostTest::SetUp();
    if (IsSkipped()) return;
    ScramblingKeyFile keyFile(data_.path());
    ASSERT_TRUE(succeeded(keyFile.loadOrCreate()));
    UtilityPasswordFile passwordFile(data_.path(), keyFile.key());
    ASSERT_TRUE(succeeded(passwordFile.write(kUtilityPassword)));
    std::ofstream(passwordFileName()) << kUtilityPassword << "\n";
  }

  std::filesystem::path passwordFileName() const { return data_.path() / "utility-password"; }

  // Standard output and error both to the process's output, or to
  // `outputFile`; `environment` ("NAME=VALUE") comes on top of the test's.
  std::vector<std::string> cliLine(const std::vector<std::string>& manageArgs,
                                   const std::filesystem::path& outputFile = {},
                                   const std::vector<std::string>& environment = {}) {
    // With an outputFile, stdout goes to it and 2>&1 then sends stderr there too; without one both
    // reach the process's own output; env applies the NAME=VALUE entries to ziv-cli, e.g.
    // cliLine({"run"}, log, {"A=1"}) runs `env A=1 ziv-cli manage run --data-dir ...
    // --utility-password-file ...` with both streams in log.
    const std::string redirect = outputFile.empty() ? "" : " >'" + outputFile.string() + "'";
    std::vector<std::string> args{"sh", "-c", "exec \"$@\"" + redirect + " 2>&1", "sh", "env"};
    args.insert(args.end(), environment.begin(), environment.end());
    args.insert(args.end(), {kCli, "manage"});
    args.insert(args.end(), manageArgs.begin(), manageArgs.end());
    args.insert(args.end(), {"--data-dir", data_.path().string(), "--utility-password-file",
                             passwordFileName().string()});
    return args;
  }

  // The exit status; standard output and error both land in `output`.
  int manage(const std::vector<std::string>& manageArgs, std::string& output) {
    // Runs the line on the utility host and waits for it to end.
    return lab_.exec(utility_, cliLine(manageArgs), &output);
  }

  void manageOk(const std::vector<std::string>& manageArgs) {
    std::string output;
    ASSERT_EQ(manage(manageArgs, output), 0) << output;
  }

  // Writes the device list into data_ and starts ziv-sim with it.
  void startDevices(const json& devices) {
    const auto file = data_.path() / "devices.json";
    std::ofstream(file) << json{{"devices", devices}}.dump();
    startSim({"--devices", file.string()});
  }

  // Lists the stored devices without a utility password and keys each row by its "mac" field, so a
  // repeated MAC would keep only its last row.
  json storedDevices() {
    std::string output;
    EXPECT_EQ(lab_.exec(utility_, {kCli, "manage", "devices", "--format", "json", "--data-dir", data_.path().string()},
                        &output),
              0)
        << output;
    json byMac = json::object();
    for (const json& row : json::parse(output)) byMac[row["mac"].get<std::string>()] = row;
    return byMac;
  }

  // Reads the database file directly, bypassing ziv-cli; 0 is returned when the MAC has no row, so
  // a stored 0 and a missing row look the same here.
  int storedGroupId(const std::string& mac) {
    CppSQLite3DB raw;
    raw.open((data_.path() / "ZIVManagement.sqlite").string());
    CppSQLite3Query rows = raw.executeQuery("select group_id from device where macAddr = '" + mac + "';");
    return rows.atEnd() ? 0 : rows.intValue("group_id", 0);
  }

  std::filesystem::path statusLog(const std::string& mac, const std::string& ip) const {
    std::string dashed = ip;
    std::replace(dashed.begin(), dashed.end(), '.', '-');
    return data_.path() / "Signal" / (mac + "_" + dashed + ".csv");
  }

  TempFolder data_{"cli-manage-run"};
};

TEST_F(CliManageRunTest, TwoCyclesFindSortLogAndStoreTheDevicesOfTheEnabledRange) {
  startDevices(json::array({simDevice("00-1C-5A-00-00-01", "198.18.1.10", "ZIV-AP100"),
                            simDevice("00-1C-5A-00-00-02", "198.18.1.11", "ZIV-GATE"),
                            simDevice("00-1C-5A-00-00-03", "198.18.1.40", "ZIV-AP100"),
                            simDevice("00-1C-5A-00-00-04", "198.18.2.5", "ZIV-AP100")}));
  manageOk({"groups", "add", "Plant"});
  manageOk({"groups", "add", "Gates"});
  manageOk({"ranges", "add", "198.18.1.5", "198.18.1.50"});
  manageOk({"ranges", "add", "198.18.2.1", "198.18.2.9", "--disabled"});
  manageOk({"policies", "add-ip", "198.18.1.1", "198.18.1.20", "1"});
  manageOk({"policies", "add-name", "GATE", "2"});
  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
           {"ENABLE_AUTO_REFRESH", "1"}, {"ENABLE_POLICY1", "1"}, {"ENABLE_POLICY2", "1"},
           {"INT_REFRESH_TIME", "4"}, {"INT_QUERY_INFO_TIME", "1"}}) {
    manageOk({"settings", "set", key, value});
  }

  std::string output;
  // Two cycles give two status log lines per found device, checked below.
  ASSERT_EQ(manage({"run", "--cycles", "2"}, output), 0) << output;
  EXPECT_NE(output.find("manage: stored 3 managed devices"), std::string::npos) << output;

  // The address policy sorts the first two, the name policy wins for the
  // gate; the third matches nothing; the disabled range is not searched.
  const json stored = storedDevices();
  ASSERT_EQ(stored.size(), 3u) << stored.dump();
  EXPECT_EQ(stored["00-1C-5A-00-00-01"]["group"], "1") << stored.dump();
  EXPECT_EQ(stored["00-1C-5A-00-00-02"]["group"], "2") << stored.dump();
  EXPECT_EQ(stored["00-1C-5A-00-00-02"]["name"], "ZIV-GATE-000002");
  // Uncategorized has no row of its own: the list shows no group, the
  // device row keeps -2.
  EXPECT_EQ(stored["00-1C-5A-00-00-03"]["group"], "0");
  // The list shows "0" for the third device while the raw row holds -2; both values are expected.
  EXPECT_EQ(storedGroupId("00-1C-5A-00-00-03"), -2);
  EXPECT_FALSE(stored.contains("00-1C-5A-00-00-04"));

  // One line per device per pass; the last one holds the reported signal.
  const std::regex lineFormat(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,.*\r)");
  // Each found device with the last field expected on its final log line.
  const std::vector<std::tuple<std::string, std::string, std::string>> logs = {
      {"00-1C-5A-00-00-01", "198.18.1.10", "-80"},
      {"00-1C-5A-00-00-02", "198.18.1.11", "-70"},
      {"00-1C-5A-00-00-03", "198.18.1.40", "-60"}};
  for (const auto& [mac, ip, dbm] : logs) {
    const std::vector<std::string> lines = linesOf(statusLog(mac, ip));
    ASSERT_EQ(lines.size(), 2u) << mac << "\n" << output;
    for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, lineFormat)) << line;
    EXPECT_TRUE(lines.back().ends_with("," + dbm + "\r")) << mac << ": " << lines.back();
  }
  // A device never searched gets no status log at all.
  EXPECT_FALSE(std::filesystem::exists(statusLog("00-1C-5A-00-00-04", "198.18.2.5")));
}

TEST_F(CliManageRunTest, ADeviceThatStopsAnsweringIsUnreachableAndLogsNotAvailable) {
  // The status page reports "Not connected", which is expected to turn the signal column into N/A;
  // its device name PUMP-7 becomes the stored name.
  json device = simDevice("00-1C-5A-00-00-05", "198.18.1.20", "ZIV-CL200");
  device["page"] = {{"title", "ZIV-CL200"},
                    {"tabs", json::array({{{"name", "Status"},
                                           {"groups", json::array({{{"kind", 1},
                                                                    {"name", "Wireless"},
                                                                    {"items", json::array({
                                                                         {{"label", "Device name"}, {"value", "PUMP-7"}},
                                                                         {{"label", "Signal strength (dBm)"}, {"value", "-75"}},
                                                                         {{"label", "Transmission rate"}, {"value", "Not connected"}},
                                                                     })}}})}}})}};
  startDevices(json::array({device}));
  // A range of a single address, holding only this device.
  manageOk({"ranges", "add", "198.18.1.20", "198.18.1.20"});
  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
           {"ENABLE_AUTO_REFRESH", "1"}, {"INT_REFRESH_TIME", "1"}, {"INT_QUERY_INFO_TIME", "1"}}) {
    manageOk({"settings", "set", key, value});
  }

  // --duration 120 bounds the run; the test ends it earlier with cli.stop().
  testing_support::LabProcess cli = lab_.spawn(utility_, cliLine({"run", "--duration", "120"}));
  ASSERT_TRUE(cli.waitForLine("manage: 00-1C-5A-00-00-05 198.18.1.20 Active", std::chrono::seconds(60)));
  const auto log = statusLog("00-1C-5A-00-00-05", "198.18.1.20");
  // The device has reported "Not connected": its lines say N/A from then on.
  const auto reported = [&] {
    const auto lines = linesOf(log);
    return !lines.empty() && lines.back().ends_with(",N/A\r");
  };
  ASSERT_TRUE(testing_support::waitUntil(reported, 30s)) << testing_support::readFile(log);

  // With ziv-sim stopped the device no longer answers; the service must call it Unreachable and
  // keep writing N/A lines afterwards.
  sim_.stop();
  ASSERT_TRUE(cli.waitForLine("manage: 00-1C-5A-00-00-05 198.18.1.20 Unreachable", std::chrono::seconds(60)));
  const std::size_t linesWhenUnreachable = linesOf(log).size();
  // The line count taken at Unreachable lets the wait require a line written after it.
  ASSERT_TRUE(testing_support::waitUntil([&] { return linesOf(log).size() > linesWhenUnreachable; }, 30s));
  EXPECT_TRUE(linesOf(log).back().ends_with(",N/A\r")) << testing_support::readFile(log);
  // Stopping the service is expected to give status 0.
  EXPECT_EQ(cli.stop(), 0);

  const json stored = storedDevices();
  ASSERT_TRUE(stored.contains("00-1C-5A-00-00-05")) << stored.dump();
  // The name read from the page while the device answered is still stored after it went
  // unreachable.
  EXPECT_EQ(stored["00-1C-5A-00-00-05"]["name"], "PUMP-7");
}

// `manage run --metrics`: the page, fetched from inside the service's
// namespace, is exposition text every line of which the format accepts, with
// one series per managed device and the service's counters.
TEST_F(CliManageRunTest, MetricsPageIsValidExpositionTextWithOneSeriesPerManagedDevice) {
  json devices = json::array();
  for (const std::string n : {"01", "02", "03"}) {
    devices.push_back(simDevice("00-1C-5A-00-00-" + n, "198.18.1.1" + n.substr(1), "ZIV-AP100"));
  }
  startDevices(devices);
  manageOk({"groups", "add", "Plant \"North\""});
  manageOk({"ranges", "add", "198.18.1.5", "198.18.1.50"});
  manageOk({"policies", "add-ip", "198.18.1.1", "198.18.1.20", "1"});
  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
           {"ENABLE_AUTO_REFRESH", "1"}, {"ENABLE_POLICY1", "1"}, {"INT_REFRESH_TIME", "4"},
           {"INT_QUERY_INFO_TIME", "1"}}) {
    manageOk({"settings", "set", key, value});
  }

  const auto logFile = data_.path() / "service.log";
  auto serviceLog = [&] { return testing_support::readFile(logFile); };
  // With logFile given, both output streams go there and the log is read from the file.
  testing_support::LabProcess service = lab_.spawn(utility_, cliLine({"run", "--metrics", "9187"}, logFile));
  // The wait's own result is ignored; the next assertion checks the log again and prints it if the
  // second pass never came.
  testing_support::waitUntil([&] { return serviceLog().find("manage: update pass 2:") != std::string::npos; }, 60s);
  ASSERT_NE(serviceLog().find("manage: update pass 2:"), std::string::npos) << serviceLog();
  EXPECT_NE(serviceLog().find("metrics on http://127.0.0.1:9187/metrics"), std::string::npos) << serviceLog();

  std::string page;
  ASSERT_EQ(lab_.exec(utility_, {"curl", "-sS", "--max-time", "20", "http://127.0.0.1:9187/metrics"}, &page), 0);
  std::vector<testing_support::ExpositionSample> samples;
  EXPECT_EQ(testing_support::expositionProblems(page, &samples), std::vector<std::string>{}) << page;
  std::set<std::string> devicesUp;
  for (const auto& sample : samples) {
    if (sample.name != "ziv_device_up") continue;
    const std::size_t mac = sample.labels.find("mac=\"");
    ASSERT_NE(mac, std::string::npos) << sample.labels;
    EXPECT_TRUE(devicesUp.insert(sample.labels.substr(mac + 5, 17)).second) << sample.labels;
    EXPECT_NE(sample.labels.find(R"(group="Plant \"North\"")"), std::string::npos) << sample.labels;
  }
  EXPECT_EQ(devicesUp, (std::set<std::string>{"00-1C-5A-00-00-01", "00-1C-5A-00-00-02", "00-1C-5A-00-00-03"}))
      << page;
  EXPECT_NE(page.find("\nziv_management_polling_cycles_total "), std::string::npos) << page;
  // The range passes found the three devices; every status log line was written.
  EXPECT_NE(page.find("\nziv_management_devices_found_total 3\n"), std::string::npos) << page;
  EXPECT_NE(page.find("\nziv_management_status_log_write_failures_total 0\n"), std::string::npos) << page;
  // Polling every second still rests 2 s after each cycle: the gap an alert
  // on stalled polling must allow is the longer one.
  std::optional<double> gap;
  for (const auto& sample : samples) {
    // If several samples carry this name, the last one wins; a missing one leaves gap empty and
    // value_or(0) then fails the 2 s check.
    if (sample.name == "ziv_management_polling_period_seconds") gap = std::stod(sample.value);
  }
  EXPECT_GE(gap.value_or(0), 2.0) << page;
  EXPECT_NE(page.find("\nziv_management_last_polling_cycle_timestamp_seconds "), std::string::npos) << page;

  ::kill(service.pid(), SIGTERM);
  std::string ignored;
  EXPECT_EQ(service.finish(ignored, 60s), 0) << serviceLog();
}

// As a systemd service: the supervisor hears READY once the first range
// search went out, the device counts, the watchdog's keep-alive, a reload and
// the stop, in that order; a range added with `manage ranges add` while it
// runs is searched after SIGHUP, without a restart; every line of its log
// carries a level the journal reads, since JOURNAL_STREAM names its stderr.
TEST_F(CliManageRunTest, AsAServiceItNotifiesItsSupervisorAndReloadsANewRangeOnSighup) {
  startDevices(json::array({simDevice("00-1C-5A-00-00-01", "198.18.1.10", "ZIV-AP100"),
                            simDevice("00-1C-5A-00-00-02", "198.18.3.10", "ZIV-AP100")}));
  manageOk({"ranges", "add", "198.18.1.5", "198.18.1.50"});
  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
           {"ENABLE_AUTO_REFRESH", "1"}, {"INT_REFRESH_TIME", "2"}, {"INT_QUERY_INFO_TIME", "1"}}) {
    manageOk({"settings", "set", key, value});
  }
  // Bound before the service starts, so its first notifications are not lost.
  NotifySocket supervisor(data_.path() / "notify");
  ASSERT_TRUE(supervisor.bound());
  const auto logFile = data_.path() / "service.log";
  // The log must exist before stat can read its device and inode numbers.
  std::ofstream(logFile).close();
  struct stat logStatus {};
  ASSERT_EQ(::stat(logFile.c_str(), &logStatus), 0);
  // "device:inode" of the log file, where the service's standard error is redirected, so
  // JOURNAL_STREAM describes that stream and the service prefixes each line with a level.
  const std::string journalStream = std::to_string(logStatus.st_dev) + ":" + std::to_string(logStatus.st_ino);
  auto serviceLog = [&] { return testing_support::readFile(logFile); };

  testing_support::LabProcess service =
      lab_.spawn(utility_, cliLine({"run"}, logFile,
                                   {"NOTIFY_SOCKET=" + (data_.path() / "notify").string(), "WATCHDOG_USEC=1500000",
                                    "JOURNAL_STREAM=" + journalStream}));
  const std::string firstActive = "<6>manage: 00-1C-5A-00-00-01 198.18.1.10 Active";
  ASSERT_TRUE(testing_support::waitUntil([&] { return serviceLog().find(firstActive) != std::string::npos; }, 60s))
      << serviceLog();
  // READY is checked only once a first device is Active, after the first range search.
  ASSERT_TRUE(supervisor.find("READY=1").has_value()) << serviceLog();

  std::string output;
  // The range is added by a second ziv-cli run while the service holds the same data folder.
  ASSERT_EQ(manage({"ranges", "add", "198.18.3.5", "198.18.3.50"}, output), 0) << output;
  EXPECT_NE(output.find("picks the change up at its next reload"), std::string::npos) << output;
  ::kill(service.pid(), SIGHUP);
  const std::string secondActive = "<6>manage: 00-1C-5A-00-00-02 198.18.3.10 Active";
  EXPECT_TRUE(testing_support::waitUntil([&] { return serviceLog().find(secondActive) != std::string::npos; }, 60s))
      << serviceLog();
  EXPECT_NE(serviceLog().find("<5>manage: reload: search range 2 added: 198.18.3.5-198.18.3.50, enabled\n"),
            std::string::npos)
      << serviceLog();
  // The status counts both devices once the second range has been searched.
  EXPECT_TRUE(testing_support::waitUntil(
      [&] { return supervisor.find("STATUS=2 managed devices, 2 active").has_value(); }, 30s));

  ::kill(service.pid(), SIGTERM);
  std::string ignored;
  EXPECT_EQ(service.finish(ignored, 60s), 0) << serviceLog();
  // The final store at stop is logged at level 6 with both devices.
  EXPECT_NE(serviceLog().find("<6>manage: stored 2 managed devices\n"), std::string::npos) << serviceLog();
  for (const std::string& line : linesOf(logFile)) {
    // Every line must start with a level from <3> to <6> and a manage or ziv-cli prefix.
    EXPECT_TRUE(std::regex_match(line, std::regex("<[3-6]>(manage|ziv-cli): .*"))) << line;
  }

  const auto ready = supervisor.find("READY=1");
  const auto watchdog = supervisor.find("WATCHDOG=1");
  const auto reloading = supervisor.find("RELOADING=1\nMONOTONIC_USEC=");
  ASSERT_TRUE(ready && watchdog && reloading) << ::testing::PrintToString(supervisor.messages());
  // READY must be the very first notification and the watchdog keep-alive must follow it.
  EXPECT_EQ(*ready, 0u) << "nothing before READY: " << ::testing::PrintToString(supervisor.messages());
  EXPECT_LT(*ready, *watchdog);
  // A second READY must come after RELOADING, closing the reload.
  const auto readyAgain = supervisor.find("READY=1", *reloading);
  ASSERT_TRUE(readyAgain) << ::testing::PrintToString(supervisor.messages());
  EXPECT_GT(*readyAgain, *reloading);
  // STOPPING must be the last notification the supervisor hears.
  EXPECT_EQ(supervisor.messages().back(), "STOPPING=1") << ::testing::PrintToString(supervisor.messages());
}

}  // namespace
