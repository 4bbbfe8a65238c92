#pragma once

// The "Auto Refresh" dialog without the window: the switch, the interval,
// the list of search ranges with Add, Delete and the rows' check boxes, and
// OK's interval check.

#include <optional>
#include <string>
#include <vector>

#include "management/RangeCheck.h"
#include "management/searchRangeModel.h"

class DatabaseManager;
class MessageSink;

class AutoRefreshController {
 public:
  struct Row {
    searchRangeModel range;
    bool checked = false;
  };

  struct Fields {
    bool autoRefreshOn = false;         // enableAutoReFlash
    std::string refreshTime = "10";     // autoRefreshTime
    bool searchLan = false;             // enableSearchLan
    bool rangeEnabled = true;           // enableIpCheckBox
    std::string ipStart = "0.0.0.0";
    std::string ipEnd = "0.0.0.0";
  };

  AutoRefreshController(DatabaseManager& database, MessageSink& messages);

  // Showing: the ranges read again, the switches and the interval text as
  // stored. With "Search LAN" on the range part is disabled and the list
  // stays empty.
  void show();

  Fields fields;
  // Whether the range box and the list can be used.
  bool rangesEditable() const { return rangesEditable_; }
  const std::vector<Row>& rows() const { return rows_; }
  void setRowChecked(std::size_t row, bool checked);

  // A row's range into the address fields and its enable into the box.
  void selectRow(std::size_t row);

  // Add: a usable range is stored with the box's enable, the list is read
  // again and its first row selected (the returned row). After a range
  // warning the result names the field to focus.
  RangeCheckResult add();
  // The row to select after a good Add.
  std::optional<std::size_t> rowToSelect() const { return rowToSelect_; }

  // Delete (button or pop-up item): nothing selected warns "Please select an
  // item."; deleting the last range resets the fields.
  void deleteRow(std::optional<std::size_t> row);

  // OK: an interval whose leading integer is 0 or less (a text without
  // leading digits included) warns and keeps the dialog open (false);
  // otherwise the settings and the rows' enables are stored (true).
  bool ok();

  // Closing empties the list.
  void close() { rows_.clear(); }

 private:
  void fillRows();
  void warnDatabaseFailure();

  DatabaseManager& database_;
  MessageSink& messages_;
  std::vector<Row> rows_;
  bool rangesEditable_ = true;
  std::optional<std::size_t> rowToSelect_;
};
