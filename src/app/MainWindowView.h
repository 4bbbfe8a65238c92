#pragma once

// What the main window's flows ask of the window that shows them: the
// modal progress windows, the device list and its selection, the
// information panel, the status line and the commands' enabled states.
// The desktop's main window implements it; tests implement it without a
// screen.

#include <memory>
#include <string>
#include <vector>

#include "app/DeviceUrl.h"
#include "app/MainWindowRules.h"

class DeviceListRows;
class LoginController;
class QueryWaitWindow;
class SearchController;
class ZIVDevice;

class MainWindowView {
 public:
  virtual ~MainWindowView() = default;

  // The search progress window over `search`, shown modally; returns once
  // it has closed.
  virtual void runSearch(SearchController& search) = 0;
  // The login progress window over `login`, shown modally; returns once it
  // has closed.
  virtual void runLogin(LoginController& login) = 0;
  // A new wait window for Refresh and Refresh All.
  virtual std::unique_ptr<QueryWaitWindow> createQueryWaitWindow() = 0;

  // The rows the device list shows.
  virtual const DeviceListRows& listRows() const = 0;
  // The selected rows, in list order.
  virtual std::vector<int> selectedRows() const = 0;
  // The row at the top of the visible area, or -1 for an empty list.
  virtual int firstVisibleRow() const = 0;
  virtual void clearList() = 0;
  // Rebuilds the list from the main table with the user's column set.
  virtual void rebuildList() = 0;
  // Fills the row of `macText` again from its record.
  virtual void refreshRow(const std::string& macText) = 0;

  // The information panel shows the record's pages; null empties it.
  virtual void showRecord(ZIVDevice* record) = 0;
  virtual void showStatus(const std::string& text) = 0;
  virtual void setCommandEnabling(const CommandEnabling& enabling) = 0;
  // The Web button's drop-down marks which of HTTP and HTTPS it opens.
  virtual void showWebKind(DeviceUrlKind kind) = 0;
};
