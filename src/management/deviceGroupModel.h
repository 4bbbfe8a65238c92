#pragma once

// One row of deviceGroup, or one of the two fixed entries of the group tree.

#include <string>

class CppSQLite3Query;

struct deviceGroupModel {
  deviceGroupModel() = default;
  // From the query's current row: integers fall back to 0, texts to "".
  explicit deviceGroupModel(const CppSQLite3Query& row);

  int group_id = 0;
  std::string group_name;
  std::string group_self_id;
  int group_level = 0;
  int group_index = 0;
  int group_AbsoluteIndex = 0;
  int group_parent = 0;
  std::string group_other;
};
