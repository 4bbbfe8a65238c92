#include "operations/DuplicateRecords.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/DeviceReplies.h"

using device_replies::reply;

namespace {

struct Row {
  std::string key;      // the table's MAC text
  std::string macAddr;  // as the record carries it
  std::string deviceIp;
};

struct DuplicateCase {
  const char* name;
  std::vector<Row> rows;
  std::vector<std::string> expectedKeys;  // in table order
};

class DuplicateRecordsTest : public ::testing::TestWithParam<DuplicateCase> {};

TEST_P(DuplicateRecordsTest, FindsRecordsSharingAnAddressWithAnotherMac) {
  DeviceTable table;
  for (const Row& row : GetParam().rows) {
    auto record = std::make_unique<ZIVDevice>(reply(row.macAddr, row.deviceIp));
    table.emplace(row.key, std::move(record));
  }
  std::vector<std::string> keys;
  for (const ZIVDevice* record : duplicateRecords(table)) {
    for (const auto& [key, owned] : table) {
      if (owned.get() == record) keys.push_back(key);
    }
  }
  EXPECT_EQ(keys, GetParam().expectedKeys);
}

const std::string A = "00-90-E8-00-00-01";
const std::string B = "00-90-E8-00-00-02";
const std::string C = "00-90-E8-00-00-03";
const std::string D = "00-90-E8-00-00-04";
const std::string E = "00-90-E8-00-00-05";

INSTANTIATE_TEST_SUITE_P(
    Tables, DuplicateRecordsTest,
    ::testing::Values(
        DuplicateCase{"Empty", {}, {}},
        DuplicateCase{"AllUnique",
                      {{A, A, "198.18.9.50"}, {B, B, "198.18.9.51"}, {C, C, "198.18.9.5"}},
                      {}},
        DuplicateCase{"OnePairAmongOthers",
                      {{A, A, "198.18.9.51"}, {B, B, "198.18.9.50"}, {C, C, "198.18.9.51"}},
                      {A, C}},
        DuplicateCase{"TwoGroups",
                      {{A, A, "198.18.9.50"},
                       {B, B, "198.18.9.51"},
                       {C, C, "198.18.9.50"},
                       {D, D, "198.18.9.52"},
                       {E, E, "198.18.9.51"}},
                      {A, B, C, E}},
        // Addresses compare as exact text: a leading zero is another address.
        DuplicateCase{"TextNotNumber", {{A, A, "198.18.9.50"}, {B, B, "198.18.9.050"}}, {}},
        // MAC texts compare as exact text too (records added by hand keep
        // the MAC as typed).
        DuplicateCase{"MacTextCase",
                      {{A, A, "198.18.9.50"}, {"00-90-e8-00-00-01", "00-90-e8-00-00-01",
                                               "198.18.9.50"}},
                      {A, "00-90-e8-00-00-01"}},
        // Only a different MAC makes a duplicate: two entries of one device
        // are not.
        DuplicateCase{"SameMacUnderTwoKeys",
                      {{A, A, "198.18.9.50"}, {B, A, "198.18.9.50"}, {C, C, "198.18.9.50"}},
                      {A, B, C}},
        DuplicateCase{"SameMacOnly", {{A, A, "198.18.9.50"}, {B, A, "198.18.9.50"}}, {}}),
    [](const ::testing::TestParamInfo<DuplicateCase>& info) { return info.param.name; });

}  // namespace
