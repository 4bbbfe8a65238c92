/*
 * Backs the Auto Refresh dialog with the database. show loads the stored settings and ranges into
 * fields and rows; add and deleteRow change the stored ranges and the row list; ok checks the
 * interval and writes the settings and each row's check state back. A database failure is reported
 * as a warning with the database's last error, and the step still goes on.
 */
#include "management/AutoRefreshController.h"

#include "common/MessageSink.h"
#include "management/DatabaseManager.h"
#include "management/LeadingInteger.h"
#include "management/ManagementSettingKeys.h"
#include "management/ManagementDialogTexts.h"

AutoRefreshController::AutoRefreshController(DatabaseManager& database, MessageSink& messages)
    : database_(database), messages_(messages) {}

void AutoRefreshController::show() {
  if (!database_.loadRanges()) warnDatabaseFailure();
  fields.autoRefreshOn = database_.getBoolProperty(ManagementSetting::autoRefresh);
  fields.searchLan = database_.getBoolProperty(ManagementSetting::searchLan);
  fields.refreshTime = database_.getProperty(ManagementSetting::refreshTime);
  // With LAN search on, the range list is not used, so rows stay empty and ok writes no range
  // enables.
  rangesEditable_ = !fields.searchLan;
  rowToSelect_.reset();
  if (rangesEditable_) {
    fillRows();
  } else {
    rows_.clear();
  }
}

void AutoRefreshController::fillRows() {
  rows_.clear();
  // Each row starts checked only when its stored range_enable is exactly 1.
  for (const auto& [id, range] : database_.ranges()) rows_.push_back({range, range.range_enable == 1});
}

void AutoRefreshController::warnDatabaseFailure() { messages_.warning(database_.lastError().message); }

void AutoRefreshController::setRowChecked(std::size_t row, bool checked) {
  if (row < rows_.size()) rows_[row].checked = checked;
}

void AutoRefreshController::selectRow(std::size_t row) {
  if (row >= rows_.size()) return;
  fields.ipStart = rows_[row].range.start_ip;
  fields.ipEnd = rows_[row].range.end_ip;
  fields.rangeEnabled = rows_[row].range.range_enable == 1;
}

RangeCheckResult AutoRefreshController::add() {
  // Cleared first so a failed check leaves no stale row to select.
  rowToSelect_.reset();
  const RangeCheckResult range = checkRange(fields.ipStart, fields.ipEnd, messages_);
  if (!range.usable) return range;
  searchRangeModel model;
  model.start_ip = fields.ipStart;
  model.end_ip = fields.ipEnd;
  model.range_enable = fields.rangeEnabled ? 1 : 0;
  if (!database_.addRange(model)) warnDatabaseFailure();
  // The list is rebuilt from the database, so the new range appears with whatever id and position
  // the database gives it.
  fillRows();
  if (!rows_.empty()) {
    rowToSelect_ = 0;
    selectRow(0);
  }
  return range;
}

void AutoRefreshController::deleteRow(std::optional<std::size_t> row) {
  if (!row || *row >= rows_.size()) {
    messages_.warning(ManagementDialogText::selectItem);
    return;
  }
  if (!database_.deleteRange(rows_[*row].range.range_id)) {
    warnDatabaseFailure();
    return;
  }
  // A row is removed from the list only after the database delete succeeded, so the list never
  // drops a range that is still stored.
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(*row));
  if (!rows_.empty()) return;
  fields.ipStart = "0.0.0.0";
  fields.ipEnd = "0.0.0.0";
  fields.rangeEnabled = true;
}

bool AutoRefreshController::ok() {
  // For example, "15s" passes with 15, while "0", "-3" or "abc" warn.
  if (leadingInteger(fields.refreshTime) <= 0) {
    messages_.warning(ManagementDialogText::refreshIntervalTooShort);
    return false;
  }
  database_.setBoolProperty(ManagementSetting::autoRefresh, fields.autoRefreshOn);
  database_.setProperty(ManagementSetting::refreshTime, fields.refreshTime);
  database_.setBoolProperty(ManagementSetting::searchLan, fields.searchLan);
  for (const Row& row : rows_) database_.setRangeEnable(row.range.range_id, row.checked);
  if (!database_.saveRanges()) warnDatabaseFailure();
  return true;
}
