#pragma once

// The rows of the console's device list, kept in step with the update
// thread's view records: a refresh rewrites the rows of the listed group,
// drops the others and appends the devices it has not listed yet, then
// numbers the rows. A front end's model follows through the observer.

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "management/updateDeviceInfoThread.h"

struct ConsoleRow {
  // "No", "Model name", "Device name", "IP address", "Mac address",
  // "Signal strength (dBm)", "Tx rate", "Status".
  std::array<std::string, 8> texts;
  const std::string& macText() const;
};

// Told before and after each change of the rows, so that a view keeps its
// selection on the rows that stay.
class ConsoleListObserver {
 public:
  virtual ~ConsoleListObserver() = default;
  virtual void rowsAboutToBeRemoved(int first, int last) = 0;
  virtual void rowsRemoved() = 0;
  virtual void rowsAboutToBeAppended(int first, int last) = 0;
  virtual void rowsAppended() = 0;
  // Texts of any row may have changed (the row count has not).
  virtual void rowsRewritten() = 0;
  virtual void rowsAboutToBeSorted() = 0;
  virtual void rowsSorted() = 0;
};

class ConsoleDeviceList {
 public:
  static constexpr int kColumnCount = 8;
  static constexpr int kMacColumn = 4;
  static const std::array<const char*, kColumnCount> kCaptions;
  static const std::array<int, kColumnCount> kWidths;  // the last one fills the rest

  void setObserver(ConsoleListObserver* observer) { observer_ = observer; }

  // Walks `views` in MAC order; the caller holds the view lock. The group
  // -1 (the top node) lists every device, any other only the devices whose
  // group id it is.
  void refresh(const updateDeviceInfoThread::ViewMap& views, int filterGroupId);
  // False when no row shows that MAC text.
  bool removeRow(std::string_view macText);
  // Ascending text order of one column; rows that compare equal keep
  // their order.
  void sortBy(int column);

  const std::vector<ConsoleRow>& rows() const { return rows_; }
  int rowOf(std::string_view macText) const;

 private:
  void reindex();
  void removeMarked(const std::vector<bool>& dropped);

  std::vector<ConsoleRow> rows_;
  std::unordered_map<std::string, int> rowOfMac_;
  ConsoleListObserver* observer_ = nullptr;
};

inline const std::string& ConsoleRow::macText() const {
  return texts[static_cast<std::size_t>(ConsoleDeviceList::kMacColumn)];
}
