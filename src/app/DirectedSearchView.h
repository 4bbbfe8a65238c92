#pragma once

// What a directed search asks of the window that runs it: the modal search
// and login progress windows, and the main device list. The desktop's main
// window implements it; the command line and the tests implement it
// without a screen.

#include <string>

class DeviceListRows;
class LoginController;
class SearchController;

class DirectedSearchView {
 public:
  virtual ~DirectedSearchView() = default;

  // The search progress window over `search`, shown modally; returns once
  // it has closed.
  virtual void runSearch(SearchController& search) = 0;
  // The login progress window over `login`, shown modally; returns once it
  // has closed.
  virtual void runLogin(LoginController& login) = 0;

  // The rows the main device list shows.
  virtual const DeviceListRows& listRows() const = 0;
  // `row` gets the focus and every other row loses it.
  virtual void focusRow(int row) = 0;
  // A new last row for the main table's record of `macText`, numbered with
  // the new row count, without focus.
  virtual void appendRow(const std::string& macText) = 0;
  // Empties the list's rows; the tables keep their records.
  virtual void clearList() = 0;
  // The main window's list update: logs the count, rebuilds the list from
  // the main table, warns of devices that share an address.
  virtual void updateList() = 0;
};
