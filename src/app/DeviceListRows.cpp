/*
 * Holds the main list's rows as a snapshot of the registry's main device table. Each row keeps a
 * MAC text, a running number and one cell per column after the first. Every method that reads
 * devices locks the registry first. fillRow then takes the device's infoLock inside that lock, so
 * the lock order is always registry, then device. Rows are looked up by MAC text, linearly.
 */
#include "app/DeviceListRows.h"

#include <mutex>
#include <numeric>
#include <unordered_set>

#include "device/LocalAdapterText.h"
#include "device/ZIVDevice.h"
#include "registry/DeviceRegistry.h"

namespace {


}  // namespace

DeviceListRows::DeviceListRows(DeviceRegistry& manager) : manager_(manager) {}

void DeviceListRows::fillRow(DeviceListRow& row, const ZIVDevice& device) const {
  // infoMap, answeredThrough and deviceIp are read under this lock. Every caller of fillRow
  // already holds the registry lock.
  platform::LockWithEntryCounter::Guard info(device.infoLock);
  row.cells.clear();
  // Column 0 is the number column, so a row holds one cell fewer than there are columns.
  row.cells.reserve(columns_.empty() ? 0 : columns_.size() - 1);
  for (std::size_t column = 1; column < columns_.size(); ++column) {
    const std::string& caption = columns_[column].caption;
    // The local adapter column is taken from the adapter the device answered through, not from its
    // infoMap.
    row.cells.push_back(caption == kLocalAdapterLabel ? localAdapterText(device.answeredThrough)
                                                      : DeviceListColumns::cellValue(caption, device.infoMap));
  }
  // Only login state 1 shows image 1; every other state shows image 0.
  row.loginImage = device.loginState.load() == 1 ? 1 : 0;
}

void DeviceListRows::rebuild(std::vector<DeviceListColumn> columns) {
  std::lock_guard table(manager_);
  columns_ = std::move(columns);
  rows_.clear();
  const DeviceTable& records = manager_.table(DeviceTableId::main);
  rows_.reserve(records.size());
  int number = 0;
  // Rows follow the table's iteration order and are numbered from 1.
  for (const auto& [macText, record] : records) {
    DeviceListRow& row = rows_.emplace_back();
    row.macAddr = macText;
    row.number = ++number;
    fillRow(row, *record);
  }
}

void DeviceListRows::rebuildWithDefaultColumns() { rebuild(DeviceListColumns::defaultColumns()); }

void DeviceListRows::rebuildWithUserColumns(const std::vector<std::string>& labels) {
  // Widths come from the registry's known labels as they are at this call.
  rebuild(DeviceListColumns::userColumns(labels, manager_.knownLabels.copy()));
}

void DeviceListRows::replaceColumns(std::vector<DeviceListColumn> columns) {
  std::lock_guard table(manager_);
  columns_ = std::move(columns);
  for (DeviceListRow& row : rows_) {
    // A device gone from the main table keeps its row, with blank cells, so the cell count stays
    // in step with the new columns.
    if (const ZIVDevice* device = manager_.find(row.macAddr, DeviceTableId::main)) {
      fillRow(row, *device);
    } else {
      row.cells.assign(columns_.empty() ? 0 : columns_.size() - 1, std::string());
    }
  }
}

std::optional<DeviceListRow> DeviceListRows::makeRow(std::string_view macText) const {
  std::lock_guard table(manager_);
  const ZIVDevice* device = manager_.find(macText, DeviceTableId::main);
  if (device == nullptr) return std::nullopt;
  DeviceListRow row;
  row.macAddr = std::string(macText);
  // The number assumes the row will be appended; pushRow sets it again anyway.
  row.number = static_cast<int>(rows_.size()) + 1;
  fillRow(row, *device);
  return row;
}

int DeviceListRows::pushRow(DeviceListRow row) {
  // With 3 rows present, the new row gets number 4 and index 3 is returned.
  row.number = static_cast<int>(rows_.size()) + 1;
  rows_.push_back(std::move(row));
  return static_cast<int>(rows_.size()) - 1;
}

int DeviceListRows::appendRow(std::string_view macText) {
  std::optional<DeviceListRow> row = makeRow(macText);
  // -1 when the MAC is not in the main table.
  return row ? pushRow(std::move(*row)) : -1;
}

int DeviceListRows::refreshRow(std::string_view macText) {
  // If the device has left the table since the row was made, the index is still returned and the
  // row keeps its old cells.
  const int index = findRow(macText);
  if (index < 0) return -1;
  std::lock_guard table(manager_);
  if (const ZIVDevice* device = manager_.find(macText, DeviceTableId::main)) {
    fillRow(rows_[static_cast<std::size_t>(index)], *device);
  }
  return index;
}

int DeviceListRows::markRow(std::string_view macText, DeviceListRowMark mark) {
  const int index = findRow(macText);
  // Only rows_ is touched, so no registry lock is taken.
  if (index >= 0) rows_[static_cast<std::size_t>(index)].mark = mark;
  return index;
}

int DeviceListRows::findRow(std::string_view macText) const {
  for (std::size_t index = 0; index < rows_.size(); ++index) {
    if (rows_[index].macAddr == macText) return static_cast<int>(index);
  }
  return -1;
}

// The columns stay, so rows appended afterwards keep the same layout.
void DeviceListRows::clear() { rows_.clear(); }

bool DeviceListRows::hasDuplicateIpAmong(const std::vector<int>& rowIndices) const {
  std::lock_guard table(manager_);
  std::unordered_set<std::string> seen;
  for (const int index : rowIndices) {
    // Indices out of range and rows whose device is gone are skipped, so they never count as
    // duplicates.
    if (index < 0 || static_cast<std::size_t>(index) >= rows_.size()) continue;
    const ZIVDevice* device =
        manager_.find(rows_[static_cast<std::size_t>(index)].macAddr, DeviceTableId::main);
    if (device == nullptr) continue;
    std::string address;
    {
      platform::LockWithEntryCounter::Guard info(device->infoLock);
      address = device->deviceIp;
    }
    if (!seen.insert(std::move(address)).second) return true;
  }
  return false;
}

bool DeviceListRows::hasDuplicateIp(const std::vector<int>& rowIndices) const {
  return hasDuplicateIpAmong(rowIndices);
}

bool DeviceListRows::hasDuplicateIpInAllRows() const {
  // The indices 0 to n-1 cover every row.
  std::vector<int> all(rows_.size());
  std::iota(all.begin(), all.end(), 0);
  return hasDuplicateIpAmong(all);
}

std::vector<SelectedRowState> DeviceListRows::selectionStates(
    const std::vector<int>& rowIndices) const {
  std::lock_guard table(manager_);
  std::vector<SelectedRowState> states;
  states.reserve(rowIndices.size());
  for (const int index : rowIndices) {
    SelectedRowState state;
    // An index out of range still yields a default state, so the result has one entry per
    // requested index, in order.
    if (index >= 0 && static_cast<std::size_t>(index) < rows_.size()) {
      if (const ZIVDevice* device =
              manager_.find(rows_[static_cast<std::size_t>(index)].macAddr, DeviceTableId::main)) {
        state.hasDevice = true;
        state.loginState = device->loginState.load();
      }
    }
    states.push_back(state);
  }
  return states;
}

ZIVDevice* DeviceListRows::deviceOfRow(int row) const {
  // The index is checked before the registry is locked.
  if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return nullptr;
  std::lock_guard table(manager_);
  return manager_.find(rows_[static_cast<std::size_t>(row)].macAddr, DeviceTableId::main);
}
