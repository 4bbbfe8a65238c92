#pragma once

// A main window without a screen for the tests of MainWindowController: a
// list of core rows and a selection that the test sets, and a record, in
// order, of what the controller asked it to show. The progress windows
// only note that they ran (the search's can be driven by the test); a
// refresh, which would reach the devices, is never expected.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/DeviceListRows.h"
#include "app/MainWindowView.h"
#include "device/ZIVDevice.h"
#include "discovery/SearchManager.h"
#include "operations/QueryWaitWindow.h"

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
  void showRecord(ZIVDevice* record) override {
    panel = record;
    events.push_back(record == nullptr ? "panel empty" : "panel " + record->macAddr);
  }
  void showStatus(const std::string& text) override { events.push_back("status " + text); }
  void setCommandEnabling(const CommandEnabling& enabling) override { shownEnabling = enabling; }
  void showWebKind(DeviceUrlKind kind) override { webKind = kind; }

  DeviceListRows rows;
  // Called while the search window is up.
  std::function<void(SearchController&)> duringSearch;
  std::vector<std::string> events;
  std::vector<int> selection;
  ZIVDevice* panel = nullptr;
  CommandEnabling shownEnabling;
  DeviceUrlKind webKind = DeviceUrlKind::web;

 private:
  std::string recordCount() const {
    std::lock_guard hold(manager_);
    return std::to_string(manager_.tableOf(0).size());
  }

  SearchManager& manager_;
};

}  // namespace testing_support
