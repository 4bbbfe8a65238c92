#pragma once

// A main window without a screen for the tests of MainWindowController: a
// list of core rows and a selection that the test sets, and a record, in
// order, of what the controller asked it to show. The progress windows
// and dialogs only note that they ran (the search's and the IP dialogs'
// can be driven by the test); a
// refresh, which would reach the devices, is never expected.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/DeviceListRows.h"
#include "app/ImportExportChoice.h"
#include "app/MainWindowView.h"
#include "app/SearchExChoice.h"
#include "device/ZIVDevice.h"
#include "discovery/SearchManager.h"
#include "operations/AssignIpController.h"
#include "operations/HttpServiceController.h"
#include "operations/LocateController.h"
#include "operations/MultiAssignIpController.h"
#include "operations/ProcessController.h"
#include "operations/QueryWaitWindow.h"
#include "operations/RebootWaitController.h"
#include "operations/UnlockController.h"
#include "operations/UpgradeController.h"
#include "support/BlockingWaitWindow.h"
#include "support/RecordingMessageSink.h"

namespace testing_support {

class RecordingMainWindow : public MainWindowView {
 public:
  explicit RecordingMainWindow(SearchManager& manager) : rows(manager), manager_(manager) {}

  void runSearch(SearchController& search) override {
    events.push_back("search window over " + recordCount() + " records");
    if (duringSearch) duringSearch(search);
  }
  void runLogin(LoginController&) override { events.push_back("login window over " + recordCount() + " records"); }
  std::unique_ptr<QueryWaitWindow> createQueryWaitWindow() override {
    ADD_FAILURE() << "a refresh reaches devices: no test here runs one";
    return nullptr;
  }
  void runAssignIp(AssignIpController& assign) override {
    events.push_back("assign ip window");
    if (duringAssignIp) duringAssignIp(assign);
  }
  void runMultiAssignIp(MultiAssignIpController& assign) override {
    events.push_back("multi assign ip window over " + std::to_string(assign.rows().size()) + " rows");
    if (duringMultiAssignIp) duringMultiAssignIp(assign);
  }
  const DeviceListRows& listRows() const override { return rows; }
  std::vector<int> selectedRows() const override { return selection; }
  int firstVisibleRow() const override { return rows.rowCount() == 0 ? -1 : 0; }
  void clearList() override {
    rows.clear();
    events.push_back("list cleared");
  }
  void rebuildList() override {
    rows.rebuildWithDefaultColumns();
    events.push_back("list of " + std::to_string(rows.rowCount()));
  }
  void refreshRow(const std::string& macText) override { rows.refreshRow(macText); }
  void markRow(const std::string& macText, DeviceListRowMark mark) override { rows.markRow(macText, mark); }
  void showRecord(ZIVDevice* record) override {
    panel = record;
    events.push_back(record == nullptr ? "panel empty" : "panel " + record->macAddr);
  }
  void showStatus(const std::string& text) override { events.push_back("status " + text); }
  void setCommandEnabling(const CommandEnabling& enabling) override { shownEnabling = enabling; }
  void showWebKind(DeviceUrlKind kind) override { webKind = kind; }
  void focusRow(int row) override { events.push_back("focus " + std::to_string(row)); }
  void appendRow(const std::string& macText) override { rows.appendRow(macText); }
  void updateList() override { events.push_back("list update"); }
  void runSearchIpWindow(DirectedSearchController&) override { events.push_back("search ip window"); }
  void runSearchRangeWindow(DirectedSearchController&) override { events.push_back("search range window"); }
  void showSearchExChoice(const SearchExChoice& choice) override {
    events.push_back(std::string("marks ") + (choice.searchIpChecked(SearchExMenu::toolButton) ? "ip" : "range"));
  }
  // The dialogs would reach the device: they only note what they were given.
  void runLocateWindow(LocateController& locate) override { events.push_back("locate window for " + locate.macAddr()); }
  bool runUnlockWindow(UnlockController&) override {
    events.push_back("unlock window");
    return unlockSucceeds;
  }
  std::optional<std::string> chooseFirmwareFile() override {
    events.push_back("upload window");
    return firmwareFile;
  }
  void runUpgradeWindow(UpgradeController& upgrade) override {
    events.push_back("upgrade window");
    if (duringUpgrade) duringUpgrade(upgrade);
  }
  void runRebootWait(RebootWaitController& wait) override {
    events.push_back("reboot wait");
    wait.show();
    if (rebootWaitRunsOut) {
      while (!wait.closed()) wait.tick();
    } else {
      wait.cancel();
    }
  }
  bool runImportExportChoice(ImportExportChoice& choice) override {
    events.push_back("choice dialog " + choice.caption());
    if (!transferChoice) return false;
    choice.target = transferChoice->target;
    choice.port = transferChoice->port;
    return true;
  }
  std::optional<std::string> chooseExportFolder() override {
    events.push_back("folder dialog");
    return exportFolder;
  }
  std::optional<std::string> chooseConfigFile() override {
    events.push_back("file dialog");
    return configFile;
  }
  // Ticks the progress window until it offers "Close" (or duringTransfers
  // decides otherwise), then closes it.
  void runHttpServiceWindow(HttpServiceController& progress) override {
    progress.show();
    events.push_back(progress.caption() + " window of " + std::to_string(progress.rows().size()) + " rows");
    if (duringTransfers) {
      duringTransfers(progress);
    } else {
      while (!progress.closeVisible()) progress.tick();
    }
    transferRows = progress.rows();
    progress.close();
  }
  // Ticks the accessory's wait at the window's pace (its limit counts
  // seconds) until it ends.
  void runAccessoryWait(ProcessController& wait) override {
    events.push_back("accessory wait window");
    RecordingMessageSink quiet;
    while (!wait.ended()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(ProcessController::kTimerIntervalMs));
      wait.tick(quiet);
    }
  }
  std::unique_ptr<QueryWaitWindow> createTransferWaitWindow() override {
    events.push_back("transfer wait window");
    return std::make_unique<BlockingWaitWindow>();
  }
  void selectRecords(const std::vector<ZIVDevice*>& records) override {
    events.push_back("select " + std::to_string(records.size()) + " records");
  }

  DeviceListRows rows;
  bool unlockSucceeds = false;
  // What the choice dialog's OK gives; none: its Cancel.
  std::optional<ImportExportChoice> transferChoice;
  std::optional<std::string> exportFolder;
  std::optional<std::string> configFile;
  // Called while the progress window is up (it is shown, not yet ticked).
  std::function<void(HttpServiceController&)> duringTransfers;
  // The progress window's rows as they stood when it closed.
  std::vector<HttpServiceRow> transferRows;
  // The file the upload dialog gives; none: its Cancel.
  std::optional<std::string> firmwareFile;
  // Called while the upgrade window is up.
  std::function<void(UpgradeController&)> duringUpgrade;
  bool rebootWaitRunsOut = false;
  // Called while the search window is up.
  std::function<void(SearchController&)> duringSearch;
  // Called while the IP dialogs are up.
  std::function<void(AssignIpController&)> duringAssignIp;
  std::function<void(MultiAssignIpController&)> duringMultiAssignIp;
  std::vector<std::string> events;
  std::vector<int> selection;
  ZIVDevice* panel = nullptr;
  CommandEnabling shownEnabling;
  DeviceUrlKind webKind = DeviceUrlKind::web;

 private:
  std::string recordCount() const {
    std::lock_guard hold(manager_);
    return std::to_string(manager_.table(DeviceTableId::main).size());
  }

  SearchManager& manager_;
};

}  // namespace testing_support
