/*
 * Builds a search range from the current query row; range_enable keeps the stored integer as it
 * is.
 */
#include "management/searchRangeModel.h"

#include "management/CppSQLite3Query.h"

searchRangeModel::searchRangeModel(const CppSQLite3Query& row)
    : range_id(row.intValue("range_id", 0)),
      start_ip(row.textValue("start_ip", "")),
      end_ip(row.textValue("end_ip", "")),
      range_enable(row.intValue("range_enable", 0)) {}
