/*
 * Builds a group entry from the current row of a CppSQLite3Query, reading each column by name with
 * the fallbacks 0 and the empty text.
 */
#include "management/deviceGroupModel.h"

#include "management/CppSQLite3Query.h"

deviceGroupModel::deviceGroupModel(const CppSQLite3Query& row)
    : group_id(row.intValue("group_id", 0)),
      group_name(row.textValue("group_name", "")),
      group_self_id(row.textValue("group_self_id", "")),
      group_level(row.intValue("group_level", 0)),
      group_index(row.intValue("group_index", 0)),
      group_AbsoluteIndex(row.intValue("group_AbsoluteIndex", 0)),
      group_parent(row.intValue("group_parent", 0)),
      group_other(row.textValue("group_other", "")) {}
