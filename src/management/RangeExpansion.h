#pragma once

// The addresses the automatic range search sends to: one range at a time,
// and every enabled range of the ranges map.

#include <map>
#include <string>
#include <vector>

#include "management/searchRangeModel.h"

struct RangeAddresses {
  std::vector<std::string> addresses;
  // The start or the end is "0.0.0.0" or no address at all: nothing added,
  // and the user is warned "IP is invalid.".
  bool invalid = false;
};

// Within one block of 256 (same first three parts) from the start to the
// end; across blocks, the rest of the first block from the start, every
// block between from .1 to .255, and the last block from .1 to the end,
// all under the first two parts of the start. A third part of the start
// above that of the end gives nothing.
RangeAddresses expandRange(const std::string& start, const std::string& end);

struct SearchTargets {
  std::vector<std::string> addresses;
  int invalidRanges = 0;
};

// Every range with range_enable 1, in id order.
SearchTargets buildSearchTargets(const std::map<int, searchRangeModel>& ranges);
