#pragma once

// The main window as a directed search sees it, without a screen: the list
// is the core's rows, the progress windows are hooks that a test fills (to
// let devices answer while the search "shows"), and what was asked is kept.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/DeviceListRows.h"
#include "app/DirectedSearchView.h"
#include "discovery/SearchController.h"
#include "operations/LoginController.h"

namespace testing_support {

class RecordingDirectedSearchView : public DirectedSearchView {
 public:
  explicit RecordingDirectedSearchView(DeviceRegistry& manager) : rows(manager) {}

  void runSearch(SearchController& search) override {
    searchModes.push_back(search.mode());
    if (duringSearch) duringSearch(search);
  }
  void runLogin(LoginController& login) override {
    loginTables.push_back(login.table());
    if (duringLogin) duringLogin(login);
  }
  const DeviceListRows& listRows() const override { return rows; }
  void focusRow(int row) override { focusedRows.push_back(row); }
  void appendRow(const std::string& macText) override {
    appended.push_back(macText);
    rows.appendRow(macText);
  }
  void clearList() override {
    ++clears;
    rows.clear();
  }
  void updateList() override {
    ++listUpdates;
    rows.rebuildWithDefaultColumns();
  }

  // What the progress windows do while they show; none: they close at once.
  std::function<void(SearchController&)> duringSearch;
  std::function<void(LoginController&)> duringLogin;

  DeviceListRows rows;
  std::vector<std::uint8_t> searchModes;
  std::vector<DeviceTableId> loginTables;
  std::vector<int> focusedRows;
  std::vector<std::string> appended;
  int clears = 0;
  int listUpdates = 0;
};

}  // namespace testing_support
