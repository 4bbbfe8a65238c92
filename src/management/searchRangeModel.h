#pragma once

// One row of searchRange: an address range the automatic search covers.

#include <string>

class CppSQLite3Query;

struct searchRangeModel {
  searchRangeModel() = default;
  explicit searchRangeModel(const CppSQLite3Query& row);

  int range_id = 0;
  std::string start_ip;
  std::string end_ip;
  int range_enable = 0;
};
