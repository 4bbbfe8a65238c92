#pragma once

// The rows of the main device list, built from the search engine's main
// table: one row per record in MAC text order, numbered from 1. A row keeps
// its record's MAC text as its key; the record stays in the table and is
// looked up again whenever the list needs its live state.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/DeviceListColumns.h"
#include "app/MainWindowRules.h"

class DeviceRegistry;
class ZIVDevice;

// What watching the network says of a row: its device appeared while the
// network was watched, or has stopped answering (the row stays, greyed).
enum class DeviceListRowMark { none, appeared, missing };

struct DeviceListRow {
  std::string macAddr;                   // the row's key
  int number = 0;                        // caption: 1, 2, … in list order
  int loginImage = 0;                    // 1 when the record is logged in, else 0
  std::vector<std::string> cells;        // one per column after the first
  DeviceListRowMark mark = DeviceListRowMark::none;  // kept when the row is filled again
};

class DeviceListRows {
 public:
  explicit DeviceListRows(DeviceRegistry& manager);

  const std::vector<DeviceListColumn>& columns() const { return columns_; }
  const std::vector<DeviceListRow>& rows() const { return rows_; }
  std::size_t rowCount() const { return rows_.size(); }

  // Under the table lock: replaces the columns and makes one row per record
  // of mainTable, each filled under the record's info lock.
  void rebuild(std::vector<DeviceListColumn> columns);
  void rebuildWithDefaultColumns();
  // The user's columns: sized from a copy of the known labels taken first.
  void rebuildWithUserColumns(const std::vector<std::string>& labels);

  // Replaces the columns and fills the rows there are again for them (the
  // column set applied at first show).
  void replaceColumns(std::vector<DeviceListColumn> columns);

  // Adds a row for the record of `macText` at the end, numbered with the new
  // row count; -1 (and no row) when mainTable has no such record.
  int appendRow(std::string_view macText);
  // The two halves of appendRow, for a caller that announces the new row in
  // between: the filled row, or none; then adding it at the end.
  std::optional<DeviceListRow> makeRow(std::string_view macText) const;
  int pushRow(DeviceListRow row);

  // Fills the row of `macText` again from its record; the row's index, or -1
  // when there is no such row. A row whose record has gone keeps its cells.
  int refreshRow(std::string_view macText);

  // Gives the row of `macText` the mark; the row's index, or -1 when there
  // is no such row.
  int markRow(std::string_view macText, DeviceListRowMark mark);

  // The first row whose MAC text equals `macText`, or -1.
  int findRow(std::string_view macText) const;

  void clear();

  // Two rows (of `rowIndices`, in list order; or of the whole list) whose
  // records report the same deviceIp text. Rows whose record has gone are
  // passed over.
  bool hasDuplicateIp(const std::vector<int>& rowIndices) const;
  bool hasDuplicateIpInAllRows() const;

  // The live state of the given rows for the enabling rules.
  std::vector<SelectedRowState> selectionStates(const std::vector<int>& rowIndices) const;

  // The record of a row, or null when it has left mainTable. Borrowed: valid
  // on the window thread until the table is next cleared.
  ZIVDevice* deviceOfRow(int row) const;

 private:
  // The caller holds the table lock (for `device`) but not its info lock.
  void fillRow(DeviceListRow& row, const ZIVDevice& device) const;
  bool hasDuplicateIpAmong(const std::vector<int>& rowIndices) const;

  DeviceRegistry& manager_;
  std::vector<DeviceListColumn> columns_ = DeviceListColumns::defaultColumns();
  std::vector<DeviceListRow> rows_;
};
