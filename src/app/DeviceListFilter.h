#pragma once

// Which rows of the main device list a filter text keeps: a row stays when
// its number or any of its cells contains the text, ignoring the case of
// ASCII letters. An empty text keeps every row.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/DeviceListRows.h"

class DeviceListFilter {
 public:
  DeviceListFilter() = default;
  explicit DeviceListFilter(std::string_view text);

  bool empty() const { return needle_.empty(); }
  const std::string& text() const { return text_; }

  bool matches(const DeviceListRow& row) const;
  // The indices of the kept rows, in list order.
  std::vector<int> keptRows(const std::vector<DeviceListRow>& rows) const;

  // The status bar's count while a filter is set: "N of M devices".
  static std::string countText(std::size_t shown, std::size_t total);

 private:
  bool containsNeedle(std::string_view haystack) const;

  std::string text_;
  std::string needle_;  // text_ with ASCII letters lowered
};
