/*
 * Builds a device-name policy from the current query row, reading each column by name with 0 or
 * empty-text fallbacks.
 */
#include "management/policyStrModel.h"

#include "management/CppSQLite3Query.h"

policyStrModel::policyStrModel(const CppSQLite3Query& row)
    : policy_str_id(row.intValue("policy_str_id", 0)),
      policy_string(row.textValue("policy_string", "")),
      group_id(row.intValue("group_id", 0)),
      group_name(row.textValue("group_name", "")),
      policy_enable(row.intValue("policy_enable", 0) == 1) {}
