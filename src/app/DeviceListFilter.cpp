/*
 * Lowers the filter text once, in the constructor. After that, each cell is compared in place with
 * a predicate that folds only the cell's characters. keptRows applies matches to every row and
 * gives the indices the list shows, and countText builds the matching status text.
 */
#include "app/DeviceListFilter.h"

#include <algorithm>

namespace {

// Bytes outside A to Z pass unchanged, so non-ASCII letters match only in the same case.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

DeviceListFilter::DeviceListFilter(std::string_view text) : text_(text), needle_(text) {
  std::transform(needle_.begin(), needle_.end(), needle_.begin(), lowerAscii);
}

bool DeviceListFilter::containsNeedle(std::string_view haystack) const {
  // A cell shorter than the text cannot contain it and is rejected before searching.
  if (haystack.size() < needle_.size()) return false;
  // Compared in place: a keystroke over a large list allocates nothing per cell.
  return std::search(haystack.begin(), haystack.end(), needle_.begin(), needle_.end(),
                     [](char shown, char wanted) { return lowerAscii(shown) == wanted; }) != haystack.end();
}

bool DeviceListFilter::matches(const DeviceListRow& row) const {
  if (needle_.empty()) return true;
  // The number is matched as decimal text, so the filter "1" keeps rows 1, 10 and 21.
  if (containsNeedle(std::to_string(row.number))) return true;
  return std::any_of(row.cells.begin(), row.cells.end(),
                     [this](const std::string& cell) { return containsNeedle(cell); });
}

std::vector<int> DeviceListFilter::keptRows(const std::vector<DeviceListRow>& rows) const {
  std::vector<int> kept;
  kept.reserve(rows.size());
  for (std::size_t index = 0; index < rows.size(); ++index) {
    if (matches(rows[index])) kept.push_back(static_cast<int>(index));
  }
  return kept;
}

std::string DeviceListFilter::countText(std::size_t shown, std::size_t total) {
  return std::to_string(shown) + " of " + std::to_string(total) + " devices";
}
