#pragma once

// Which directed search "Search Ex" runs: the check marks of the three pairs
// of "Search IP" / "Search Range" items (the tool button's drop-down, the
// Function menu and the device pop-up menu). Search IP checks its three
// items and unchecks the other three; Search Range does the reverse. At
// first "Search IP" is checked everywhere.

#include <array>
#include <cstddef>

enum class SearchExMenu { toolButton, functionMenu, popupMenu };

enum class DirectedSearchKind { byAddress, byRange };

class SearchExChoice {
 public:
  void searchIpChosen() { mark(DirectedSearchKind::byAddress); }
  void searchRangeChosen() { mark(DirectedSearchKind::byRange); }

  bool searchIpChecked(SearchExMenu menu) const { return pairs_[index(menu)].searchIp; }
  bool searchRangeChecked(SearchExMenu menu) const { return pairs_[index(menu)].searchRange; }

  // Search Ex follows the tool button's drop-down: Search IP when its item
  // is checked, otherwise Search Range.
  DirectedSearchKind searchExRuns() const {
    return searchIpChecked(SearchExMenu::toolButton) ? DirectedSearchKind::byAddress : DirectedSearchKind::byRange;
  }

 private:
  struct Pair {
    bool searchIp = true;
    bool searchRange = false;
  };

  static constexpr std::size_t index(SearchExMenu menu) { return static_cast<std::size_t>(menu); }
  void mark(DirectedSearchKind kind) {
    for (Pair& pair : pairs_) {
      pair.searchIp = kind == DirectedSearchKind::byAddress;
      pair.searchRange = kind == DirectedSearchKind::byRange;
    }
  }

  std::array<Pair, 3> pairs_{};
};
