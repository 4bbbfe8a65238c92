#pragma once

// One device-name policy (a row of policy_str_view): devices whose name
// contains the text belong to the group.

#include <string>

class CppSQLite3Query;

struct policyStrModel {
  policyStrModel() = default;
  explicit policyStrModel(const CppSQLite3Query& row);

  int policy_str_id = 0;
  std::string policy_string;
  int group_id = 0;
  std::string group_name;
  // Only a stored 1 enables a policy.
  bool policy_enable = false;
};
