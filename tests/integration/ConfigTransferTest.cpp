// The main window's Export and Import against ziv-sim's web servers in
// private namespaces: the runs of several devices under the progress
// window, its Stop, the import into the first selected device only, and the
// single export with its messages. What reached each device is read from
// the simulator's record.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "app/AppSettings.h"
#include "app/ImportExportChoice.h"
#include "app/MainWindowController.h"
#include "app/ProgramRuntime.h"
#include "common/WindowThreadDispatcher.h"
#include "config_transfer/TransferStatus.h"
#include "discovery/SearchManager.h"
#include "platform/DesktopOpener.h"
#include "platform/MacAddress.h"
#include "platform/SettingsStore.h"
#include "support/DeviceReplies.h"
#include "support/RecordingMainWindow.h"
#include "support/RecordingMessageSink.h"
#include "support/SimWebRecord.h"
#include "support/TempFolder.h"
#include "support/TwoHostTest.h"
#include "support/WaitUntil.h"

using nlohmann::json;
using testing_support::NetnsLab;
using testing_support::readFile;

namespace {

std::string macOf(int n) { return "00-90-E8-00-00-0" + std::to_string(n); }
std::string ipOf(int n) { return "198.18.1." + std::to_string(10 + n); }
std::string configOf(int n) { return "[misc]\r\nname=device-" + std::to_string(n) + "\r\n"; }

class ConfigTransferTest : public testing_support::TwoHostTest {
 protected:
  void SetUp() override {
    TwoHostTest::SetUp();
    if (IsSkipped()) return;
    // Straight to the devices even where the environment names a proxy.
    ::setenv("no_proxy", "198.18.0.0/15", 1);
    std::filesystem::create_directories(exportFolder_);
  }

  // After the network is set up: the search engine reads the local addresses.
  void makeMainWindow() {
    NetnsLab::Inside inside(utility_);
    manager_ = std::make_unique<SearchManager>();
    manager_->activityLog().setFolder(folder_.path());
    // The helper that makes the host entries, as the program's start has it.
    ASSERT_TRUE(manager_->netAdmin().start()) << manager_->netAdmin().unavailableReason();
    runtime_ = std::make_unique<ProgramRuntime>(*manager_);
    window_ = std::make_unique<testing_support::RecordingMainWindow>(*manager_);
    controller_ = std::make_unique<MainWindowController>(
        DesktopServices{*manager_, *runtime_, settings_, store_, opener_, messages_, dispatcher_, folder_.path(), false,
                        true, {}, "", {}, {}},
        *window_);
  }

  void TearDown() override {
    if (controller_) controller_->close();
    TwoHostTest::TearDown();
  }

  // Devices 1..webs.size() with their web switches, found by a search: rows
  // in MAC order, device n in row n-1.
  void startDevices(const std::vector<json>& webs) {
    if (!controller_) makeMainWindow();
    json devices = json::array();
    for (std::size_t i = 0; i < webs.size(); ++i) {
      const int n = static_cast<int>(i) + 1;
      json web = webs[i];
      web["configFile"] = configOf(n);
      devices.push_back({{"macAddr", macOf(n)}, {"deviceIp", ipOf(n)}, {"netMask", "255.255.0.0"}, {"web", web}});
      addRecord(macOf(n), ipOf(n), device_replies::header(static_cast<std::uint8_t>(n), 1));
    }
    const auto file = folder_.path() / "devices.json";
    std::ofstream(file) << json{{"devices", devices}}.dump();
    startSim({"--devices", file.string(), "--record-web", record_.string()});
    controller_->updateList();
  }

  // A record as a search reply and the login pass would have left it.
  // It came through the adapter holding the address it answered to.
  void addRecord(const std::string& mac, const std::string& ip, const AP_MSG_HEADER& header) {
    const AP_SEARCH_DATA reply = device_replies::reply(mac, ip);
    unsigned arrival = 0;
    for (const platform::AdapterInfo& adapter : utilityAdapters()) {
      if (adapter.ipAddress == reply.utilityIp) arrival = adapter.interfaceIndex;
    }
    manager_->replyIntake(reply, header, SearchMode::broadcast, arrival);
    ZIVDevice* record = manager_->find(mac, DeviceTableId::main);
    std::lock_guard hold(record->resultsLock);
    record->queryValues["misc|username"] = "admin";
  }

  void run(const std::function<void(MainWindowController&)>& command) {
    NetnsLab::Inside inside(utility_);
    command(*controller_);
  }

  std::vector<std::string> requestsSeen() const { return testing_support::simWebRequests(record_); }

  // The two devices of startDevicesSharingOneAddress as found, both exported
  // (with `password` in their records when given).
  void exportTheSharedPair(const std::string& password) {
    makeMainWindow();
    for (const std::uint8_t last : {0x0A, 0x0B}) {
      AP_MSG_HEADER header = device_replies::header(last, 1);
      header.senderMac = {0x00, 0x1C, 0x5A, 0x00, 0x00, last};
      const std::string mac = platform::formatMacText(header.senderMac);
      addRecord(mac, "198.18.1.50", header);
      if (!password.empty()) manager_->find(mac, DeviceTableId::main)->password = password;
    }
    controller_->updateList();
    window_->selection = {0, 1};
    window_->transferChoice = ImportExportChoice(ImportExportChoice::Direction::exportConfig);
    window_->exportFolder = exportFolder_.string();
    run([](MainWindowController& window) { window.exportConfig(); });
  }

  std::vector<std::string> statuses() const {
    std::vector<std::string> texts;
    for (const HttpServiceRow& row : window_->transferRows) texts.push_back(row.status);
    return texts;
  }

  std::filesystem::path exportOf(int n) const { return exportFolder_ / (macOf(n) + "-config.ini"); }

  testing_support::TempFolder folder_{"config-transfer"};
  const std::filesystem::path record_ = folder_.path() / "web.jsonl";
  const std::filesystem::path exportFolder_ = folder_.path() / "backups";
  platform::SettingsStore store_{folder_.path() / "ZIVSearch.ini"};
  AppSettings settings_;
  platform::DesktopOpener opener_{"/bin/true"};
  testing_support::RecordingMessageSink messages_;
  // The single export's worker closes the wait window from its own thread.
  DirectDispatcher dispatcher_;
  std::unique_ptr<SearchManager> manager_;
  std::unique_ptr<ProgramRuntime> runtime_;
  std::unique_ptr<testing_support::RecordingMainWindow> window_;
  std::unique_ptr<MainWindowController> controller_;
};

TEST_F(ConfigTransferTest, ExportOfSeveralGoesOnAfterARefusedLogin) {
  startDevices({json::object(), {{"refuseLogin", true}}, json::object()});
  window_->selection = {0, 1, 2};
  window_->transferChoice = ImportExportChoice(ImportExportChoice::Direction::exportConfig);
  window_->exportFolder = exportFolder_.string();
  run([](MainWindowController& window) { window.exportConfig(); });

  EXPECT_EQ(statuses(), (std::vector<std::string>{"Success", "Login failed.", "Success"}));
  for (const int n : {1, 3}) {
    EXPECT_EQ(readFile(exportOf(n)), configOf(n));
    struct stat status {};
    ASSERT_EQ(::stat(exportOf(n).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u) << "a configuration holds the device's secrets";
  }
  EXPECT_FALSE(std::filesystem::exists(exportOf(2)));
  EXPECT_TRUE(messages_.all.empty()) << messages_.last();
}

// Two devices behind one address: each job steers its requests to its own
// device with a static ARP entry, so each file holds its own device's
// configuration.
TEST_F(ConfigTransferTest, DevicesSharingAnAddressExportEachTheirOwn) {
  std::vector<testing_support::LabProcess> sims;
  ASSERT_NO_FATAL_FAILURE(startDevicesSharingOneAddress(folder_.path(), {"--record-web", record_.string()}, sims));
  exportTheSharedPair({});

  EXPECT_EQ(statuses(), (std::vector<std::string>{"Success", "Success"}));
  for (const std::string mac : {"00-1C-5A-00-00-0A", "00-1C-5A-00-00-0B"}) {
    EXPECT_EQ(readFile(exportFolder_ / (mac + "-config.ini")), "[misc]\r\nmac=" + mac + "\r\nip=198.18.1.50\r\n");
  }
}

// A job that fails takes its steering entries away as a good one does:
// nothing of the failed pair stays in the neighbour table.
TEST_F(ConfigTransferTest, AFailedJobOfADeviceSharingAnAddressLeavesNoEntry) {
  std::vector<testing_support::LabProcess> sims;
  ASSERT_NO_FATAL_FAILURE(startDevicesSharingOneAddress(folder_.path(), {}, sims));
  exportTheSharedPair("not-the-password");

  EXPECT_EQ(statuses(), (std::vector<std::string>{"Login failed.", "Login failed."}));
  std::string marked;
  lab_.exec(utility_, {"ip", "neigh", "show", "proto", "158"}, &marked);
  EXPECT_EQ(marked, "");
}

TEST_F(ConfigTransferTest, StopCancelsTheQueuedAndTheRunningJobFinishes) {
  // Slow devices, so that Stop comes while the first job runs.
  startDevices(std::vector<json>(5, {{"replyDelayMs", 300}}));
  window_->selection = {0, 1, 2, 3, 4};
  window_->transferChoice = ImportExportChoice(ImportExportChoice::Direction::exportConfig);
  window_->exportFolder = exportFolder_.string();
  ZIVDevice* first = manager_->find(macOf(1), DeviceTableId::main);
  window_->duringTransfers = [first](HttpServiceController& progress) {
    testing_support::waitUntil([first] { return first->transferStatus == TransferStatus::running; });
    progress.stop();
    progress.tick();
    EXPECT_EQ(progress.rows()[0].status, "Running");
    EXPECT_TRUE(progress.stopVisible());
    while (!progress.closeVisible()) progress.tick();
  };
  run([](MainWindowController& window) { window.exportConfig(); });

  EXPECT_EQ(statuses(), (std::vector<std::string>{"Success", "Cancelled.", "Cancelled.", "Cancelled.", "Cancelled."}));
  EXPECT_EQ(readFile(exportOf(1)), configOf(1));
  for (const std::string& request : requestsSeen()) EXPECT_TRUE(request.ends_with(" " + macOf(1))) << request;
}

// A forged reply with a MAC text of its own but the sender MAC of device 1
// would export into device 1's file: the run writes that file once, from
// the first record, and the second fails with the reason.
TEST_F(ConfigTransferTest, TwoRecordsOfOneSenderMacExportIntoItsFileOnce) {
  makeMainWindow();
  addRecord(macOf(1), ipOf(1), device_replies::header(1, 1));
  addRecord("00-90-E8-00-00-0F", ipOf(2), device_replies::header(1, 1));
  json devices = json::array();
  for (const int n : {1, 2}) {
    devices.push_back({{"macAddr", macOf(n)},
                       {"deviceIp", ipOf(n)},
                       {"netMask", "255.255.0.0"},
                       {"web", {{"configFile", configOf(n)}}}});
  }
  const auto file = folder_.path() / "devices.json";
  std::ofstream(file) << json{{"devices", devices}}.dump();
  startSim({"--devices", file.string(), "--record-web", record_.string()});
  controller_->updateList();
  window_->selection = {0, 1};
  window_->transferChoice = ImportExportChoice(ImportExportChoice::Direction::exportConfig);
  window_->exportFolder = exportFolder_.string();
  run([](MainWindowController& window) { window.exportConfig(); });

  EXPECT_EQ(statuses(), (std::vector<std::string>{"Success", "Failed"}));
  EXPECT_EQ(readFile(exportOf(1)), configOf(1));
  const ZIVDevice* forged = manager_->find("00-90-E8-00-00-0F", DeviceTableId::main);
  EXPECT_EQ(forged->transferError,
            "another device of this run has the same MAC and exported into " + macOf(1) + "-config.ini");
  for (const std::string& request : requestsSeen()) EXPECT_TRUE(request.ends_with(" " + macOf(1))) << request;
}

// Closing the progress window while a device trickles its file ends that
// job at once (it would otherwise hold the window thread for minutes) and
// cancels the queued ones; no file is written.
TEST_F(ConfigTransferTest, ClosingTheProgressWindowEndsTheRunningJob) {
  startDevices(std::vector<json>(3, {{"configTrickle", true}}));
  window_->selection = {0, 1, 2};
  window_->transferChoice = ImportExportChoice(ImportExportChoice::Direction::exportConfig);
  window_->exportFolder = exportFolder_.string();
  window_->duringTransfers = [this](HttpServiceController&) {
    // Returning closes the window once the first download has begun.
    testing_support::waitUntil([this] {
      const std::vector<std::string> seen = requestsSeen();
      return std::find(seen.begin(), seen.end(), "download " + macOf(1)) != seen.end();
    });
  };
  run([](MainWindowController& window) { window.exportConfig(); });

  const ZIVDevice* first = manager_->find(macOf(1), DeviceTableId::main);
  EXPECT_EQ(first->transferStatus, TransferStatus::failed);
  EXPECT_EQ(first->transferError, "download failed: stopped error code:42");
  for (const int n : {2, 3}) {
    EXPECT_EQ(manager_->find(macOf(n), DeviceTableId::main)->transferStatus, TransferStatus::cancelled) << n;
  }
  EXPECT_TRUE(std::filesystem::is_empty(exportFolder_));
}

TEST_F(ConfigTransferTest, ImportGoesToTheFirstSelectedDeviceOnly) {
  startDevices({json::object(), json::object(), json::object()});
  const auto file = folder_.path() / "site-a.ini";
  std::ofstream(file) << "[misc]\r\nname=imported\r\n";
  window_->selection = {1, 0, 2};
  window_->transferChoice = ImportExportChoice(ImportExportChoice::Direction::importConfig);
  window_->configFile = file.string();
  run([](MainWindowController& window) { window.importConfig(); });

  EXPECT_EQ(window_->events.back(), "Http Service window of 1 rows");
  EXPECT_EQ(statuses(), std::vector<std::string>{"Success"});
  ASSERT_EQ(window_->transferRows.size(), 1u);
  EXPECT_EQ(window_->transferRows[0].macAddr, macOf(2));
  const std::vector<std::string> seen = requestsSeen();
  for (const std::string& request : seen) EXPECT_TRUE(request.ends_with(" " + macOf(2))) << request;
  const auto seenOnce = [&](const std::string& prefix) {
    return std::count_if(seen.begin(), seen.end(), [&](const std::string& r) { return r.starts_with(prefix); });
  };
  EXPECT_EQ(seenOnce("upload config config.ini"), 1);
  EXPECT_EQ(seenOnce("confirm updated"), 1);
  EXPECT_EQ(seenOnce("restart"), 1);
}

TEST_F(ConfigTransferTest, ExportOfOneDeviceTellsItsOutcome) {
  struct Case {
    const char* name;
    json web;
    std::vector<std::string> warnings;
    std::vector<std::string> informations;
    bool exported;
  };
  const std::vector<Case> cases = {
      {"exported", json::object(), {}, {"Export success."}, true},
      {"login refused", {{"refuseLogin", true}}, {"Login failed."}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(exportOf(1));
    messages_.warnings.clear();
    messages_.informations.clear();
    startDevices({c.web});
    window_->selection = {0};
    window_->transferChoice = ImportExportChoice(ImportExportChoice::Direction::exportConfig);
    window_->exportFolder = exportFolder_.string();
    run([](MainWindowController& window) { window.exportConfig(); });
    EXPECT_EQ(messages_.warnings, c.warnings);
    EXPECT_EQ(messages_.informations, c.informations);
    EXPECT_EQ(std::filesystem::exists(exportOf(1)), c.exported);
    EXPECT_NE(std::find(window_->events.begin(), window_->events.end(), "transfer wait window"), window_->events.end());
  }
}

// Through the XRD-07 accessory (simulated on a pseudo-terminal): the first
// device's configuration onto the accessory, then from it into the second.
TEST_F(ConfigTransferTest, AccessoryCarriesOneDevicesConfigurationToAnother) {
  startDevices({json::object(), json::object()});
  const auto port = folder_.path() / "ttyXRD07";
  testing_support::LabProcess accessory = lab_.spawn(utility_, {ZIV_SIM_PATH, "xrd07", "--link", port.string()});
  ASSERT_TRUE(accessory.waitForLine("ready", std::chrono::seconds(20))) << "ziv-sim xrd07 did not start";
  ImportExportChoice viaAccessory(ImportExportChoice::Direction::exportConfig);
  viaAccessory.target = ImportExportChoice::Target::xrd07;
  viaAccessory.port = port.string();

  window_->selection = {0};
  window_->transferChoice = viaAccessory;
  run([](MainWindowController& window) { window.exportConfig(); });
  EXPECT_EQ(messages_.informations, std::vector<std::string>{"Export success."});
  EXPECT_TRUE(messages_.warnings.empty()) << messages_.last();
  EXPECT_NE(std::find(window_->events.begin(), window_->events.end(), "accessory wait window"), window_->events.end());

  viaAccessory.direction = ImportExportChoice::Direction::importConfig;
  window_->selection = {1, 0};
  window_->transferChoice = viaAccessory;
  run([](MainWindowController& window) { window.importConfig(); });
  EXPECT_TRUE(messages_.warnings.empty()) << messages_.last();
  EXPECT_EQ(statuses(), std::vector<std::string>{"Success"});
  const std::vector<std::string> seen = requestsSeen();
  const std::string upload = "upload config config.ini " + std::to_string(configOf(1).size()) + " bytes " + macOf(2);
  EXPECT_NE(std::find(seen.begin(), seen.end(), upload), seen.end());
  // The buffer files hold a device's secrets: in the program folder, the owner's only.
  for (const char* name : {"tempExport.txt", "tempConfig.txt"}) {
    struct stat status {};
    ASSERT_EQ(::stat((folder_.path() / name).c_str(), &status), 0) << name;
    EXPECT_EQ(status.st_mode & 0777, 0600u) << name;
  }
  EXPECT_EQ(readFile(folder_.path() / "tempConfig.txt"), configOf(1));
}

TEST_F(ConfigTransferTest, RefusalsBeforeAnyTransfer) {
  startDevices({json::object(), json::object()});
  struct Case {
    const char* name;
    std::vector<int> selection;
    std::optional<ImportExportChoice> choice;
    std::optional<std::string> folder;
    std::string warning;
  };
  ImportExportChoice toAccessory(ImportExportChoice::Direction::exportConfig);
  toAccessory.target = ImportExportChoice::Target::xrd07;
  toAccessory.port = "/dev/ttyUSB0";
  const ImportExportChoice toFolder(ImportExportChoice::Direction::exportConfig);
  const std::vector<Case> cases = {
      {"nothing selected", {}, toFolder, exportFolder_.string(), "Please select one ZIV device."},
      {"two into the accessory", {0, 1}, toAccessory, exportFolder_.string(),
       "You cannot select more than one device when the target is XRD-07."},
      {"no folder", {0, 1}, toFolder, std::string(), "Please select one folder."},
      {"choice cancelled", {0, 1}, std::nullopt, exportFolder_.string(), ""},
      {"folder dialog cancelled", {0}, toFolder, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages_.warnings.clear();
    window_->events.clear();
    window_->selection = c.selection;
    window_->transferChoice = c.choice;
    window_->exportFolder = c.folder;
    run([](MainWindowController& window) { window.exportConfig(); });
    EXPECT_EQ(messages_.warnings, c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning});
    for (const std::string& event : window_->events) {
      EXPECT_EQ(event.find("window"), std::string::npos) << "no transfer ran: " << event;
    }
  }
  EXPECT_TRUE(readFile(record_).empty()) << "no device was reached";
}

}  // namespace
