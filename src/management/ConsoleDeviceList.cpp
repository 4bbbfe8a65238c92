/*
 * Keeps the console table's rows and a MAC-to-row index in step. refresh rewrites, drops and
 * appends rows against the view map; removeMarked deletes runs of rows; sortBy reorders them; and
 * reindex rebuilds the index after any removal or sort. Every change is bracketed by observer
 * calls whose row indexes are valid at the moment they are made.
 */
#include "management/ConsoleDeviceList.h"

#include <algorithm>

const std::array<const char*, ConsoleDeviceList::kColumnCount> ConsoleDeviceList::kCaptions = {
    "No", "Model name", "Device name", "IP address", "Mac address", "Signal strength (dBm)", "Tx rate", "Status"};
// Matched one to one with kCaptions by column.
const std::array<int, ConsoleDeviceList::kColumnCount> ConsoleDeviceList::kWidths = {50,  100, 150, 100,
                                                                                     120, 120, 100, 100};

namespace {

void fillRow(ConsoleRow& row, const ManageViewDevice& view) {
  row.texts[1] = view.modelText;
  row.texts[2] = view.deviceName;
  row.texts[3] = view.ipText;
  row.texts[4] = view.macText;
  row.texts[5] = view.signalDbmText;
  row.texts[6] = view.txRateText;
  row.texts[7] = view.statusText;
}

}  // namespace

void ConsoleDeviceList::refresh(const updateDeviceInfoThread::ViewMap& views, int filterGroupId) {
  // Deleting row by row as the walk meets them, and appending at the end,
  // leaves the same order as dropping all at once and appending after: the
  // kept rows in their order, then the new ones in MAC order. All at once
  // keeps a refresh of ten thousand rows linear.
  std::vector<bool> dropped(rows_.size(), false);
  std::vector<const ManageViewDevice*> added;
  for (const auto& [mac, view] : views) {
    const bool listed = filterGroupId == -1 || filterGroupId == view->groupId;
    const int row = rowOf(mac);
    if (row < 0) {
      // New devices are only collected here, so existing row indexes stay valid for the rest of
      // the walk.
      if (listed) added.push_back(view.get());
    } else if (listed) {
      fillRow(rows_[static_cast<std::size_t>(row)], *view);
    } else {
      // Marked rather than erased, so later lookups in this walk still find the right rows.
      dropped[static_cast<std::size_t>(row)] = true;
    }
  }
  removeMarked(dropped);

  if (!added.empty()) {
    const int first = static_cast<int>(rows_.size());
    if (observer_) observer_->rowsAboutToBeAppended(first, first + static_cast<int>(added.size()) - 1);
    for (const ManageViewDevice* view : added) {
      // The index is extended only for the appended rows; earlier rows keep their positions.
      rowOfMac_[view->macText] = static_cast<int>(rows_.size());
      fillRow(rows_.emplace_back(), *view);
    }
    if (observer_) observer_->rowsAppended();
  }
  // Numbers run from 1 to n after every refresh, so a removed row renumbers all the rows below it.
  for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i].texts[0] = std::to_string(i + 1);
  if (observer_ && !rows_.empty()) observer_->rowsRewritten();
}

void ConsoleDeviceList::removeMarked(const std::vector<bool>& dropped) {
  // When nothing is marked, there are no observer calls and no reindex.
  if (std::find(dropped.begin(), dropped.end(), true) == dropped.end()) return;
  // Contiguous runs from the last one back, so that the indexes the
  // observer is told stay valid.
  int end = static_cast<int>(dropped.size());
  std::vector<std::pair<int, int>> runs;
  // Example: marks at rows 1, 2 and 5 of six give the runs (5,5) and then (1,2); erasing 5 first
  // leaves rows 1 and 2 where they were.
  while (end > 0) {
    int last = end - 1;
    while (last >= 0 && !dropped[static_cast<std::size_t>(last)]) --last;
    if (last < 0) break;
    int first = last;
    while (first > 0 && dropped[static_cast<std::size_t>(first - 1)]) --first;
    runs.emplace_back(first, last);
    end = first;
  }
  for (const auto& [first, last] : runs) {
    if (observer_) observer_->rowsAboutToBeRemoved(first, last);
    rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
    if (observer_) observer_->rowsRemoved();
  }
  // Every row after an erased run has moved up, so the whole index is rebuilt.
  reindex();
}

bool ConsoleDeviceList::removeRow(std::string_view macText) {
  const int row = rowOf(macText);
  if (row < 0) return false;
  std::vector<bool> dropped(rows_.size(), false);
  dropped[static_cast<std::size_t>(row)] = true;
  removeMarked(dropped);
  return true;
}

void ConsoleDeviceList::sortBy(int column) {
  if (column < 0 || column >= kColumnCount) return;
  if (observer_) observer_->rowsAboutToBeSorted();
  const auto at = static_cast<std::size_t>(column);
  // Plain string comparison, so "10" sorts before "9"; the No texts move with their rows.
  std::stable_sort(rows_.begin(), rows_.end(),
                   [at](const ConsoleRow& a, const ConsoleRow& b) { return a.texts[at] < b.texts[at]; });
  reindex();
  if (observer_) observer_->rowsSorted();
}

int ConsoleDeviceList::rowOf(std::string_view macText) const {
  const auto found = rowOfMac_.find(std::string(macText));
  return found == rowOfMac_.end() ? -1 : found->second;
}

void ConsoleDeviceList::reindex() {
  rowOfMac_.clear();
  rowOfMac_.reserve(rows_.size());
  for (std::size_t i = 0; i < rows_.size(); ++i) rowOfMac_[rows_[i].macText()] = static_cast<int>(i);
}
