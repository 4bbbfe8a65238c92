/*
 * These tests cover building the shown device list from a SearchManager's main table.
 * DeviceListColumns decides the captions and the pixel widths, and it turns a device's info value
 * into the text of a cell. DeviceListRows keeps one row per record, with a number, a login image
 * and cells, and it can rebuild all rows, refresh or append one, or swap the columns. Later
 * lookups, such as which device a row belongs to, whether it is selected, or whether two rows
 * share an IP, go back to the records by MAC.
 */
#include "app/DeviceListRows.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "discovery/SearchManager.h"
#include "support/DeviceReplies.h"

// Readable failure output for column lists.
inline void PrintTo(const DeviceListColumn& column, std::ostream* out) {
  *out << '"' << column.caption << "\" " << column.width;
}

using device_replies::header;
using device_replies::reply;

namespace {


void addDevice(SearchManager& manager, const std::string& mac, const std::string& ip,
               std::uint8_t device = 1) {
  // Feeds a made-up broadcast reply to the manager, which creates or updates the record for that
  // MAC.
  manager.replyIntake(reply(mac, ip), header(device, 1), SearchMode::broadcast);
}

void setInfo(SearchManager& manager, const std::string& mac, const std::string& label,
             const std::string& value) {
  ZIVDevice* record = manager.find(mac, DeviceTableId::main);
  ASSERT_NE(record, nullptr);
  // The info map is written under the record's own infoLock.
  platform::LockWithEntryCounter::Guard info(record->infoLock);
  record->infoMap[label] = value;
}

std::vector<std::string> macsOf(const DeviceListRows& list) {
  std::vector<std::string> macs;
  for (const DeviceListRow& row : list.rows()) macs.push_back(row.macAddr);
  return macs;
}

TEST(DeviceListColumnsTest, CellShowsTheInfoValueOfItsCaption) {
  const std::map<std::string, std::string> info = {
      {"SSID", "corp\nguest"},
      {"Second SSID", "lab\nhome"},
      {"Channel", "11"},
      {"Device name", "Hall\r\nEast"}};
  // A value with more than one line, split by \n or by \r\n, shows its first line followed by "
  // *Multiple SSID enabled".
  EXPECT_EQ(DeviceListColumns::cellValue("SSID", info), "corp   *Multiple SSID enabled");
  // Only the caption "SSID" itself is shortened.
  EXPECT_EQ(DeviceListColumns::cellValue("Second SSID", info), "lab\nhome");
  EXPECT_EQ(DeviceListColumns::cellValue("Channel", info), "11");
  // A caption missing from the info map gives an empty cell.
  EXPECT_EQ(DeviceListColumns::cellValue("Signal strength", info), "");
  EXPECT_EQ(DeviceListColumns::cellValue("SSID", {{"SSID", "corp"}}), "corp");
  EXPECT_EQ(DeviceListColumns::cellValue("SSID", {{"SSID", "corp\r\nguest"}}),
            "corp   *Multiple SSID enabled");
}

TEST(DeviceListColumnsTest, UserColumnWidthsFollowTheKnownLabels) {
  const std::map<std::string, int> known = {{"Device name", 30}, {"Channel", 7}, {"Odd", -4}};
  const std::vector<DeviceListColumn> columns =
      DeviceListColumns::userColumns({"Device name", "Channel", "Tx", "Unheard label", "Odd"}, known);
  const std::vector<DeviceListColumn> expected = {
      {"No", 50},
      {"Device name", 245},   // 8 * 30 + 5
      {"Channel", 61},        // 8 * 7 + 5
      {"Tx", 21},             // unknown: 8 * 2 + 5, no minimum
      {"Unheard label", 109}, // unknown: 8 * 13 + 5
      {"Odd", 50}};           // known widths never go below 50
  EXPECT_EQ(columns, expected);
}

TEST(DeviceListColumnsTest, FirstShowColumnsAreSizedByTheirLabels) {
  const std::vector<DeviceListColumn> expected = {
      {"No", 50}, {"SSD", 50}, {"Firmware version", 133}};
  EXPECT_EQ(DeviceListColumns::firstShowColumns({"SSD", "Firmware version"}), expected);
  EXPECT_EQ(DeviceListColumns::firstShowColumns({}), (std::vector<DeviceListColumn>{{"No", 50}}));
}

TEST(DeviceListColumnsTest, DefaultColumns) {
  const std::vector<DeviceListColumn> expected = {
      {"No.", 50},         {"Model name", 100},  {"IP address", 100},
      {"Device MAC address", 120}, {"Subnet mask", 100}, {"Firmware version", 120}};
  EXPECT_EQ(DeviceListColumns::defaultColumns(), expected);
}

TEST(DeviceListRowsTest, RebuildMakesOneRowPerRecordInMacOrder) {
  SearchManager manager;
  addDevice(manager, "00-90-E8-00-00-0B", "198.18.0.11");
  addDevice(manager, "00-90-E8-00-00-02", "198.18.0.2");
  addDevice(manager, "00-90-E8-00-00-0A", "198.18.0.10");
  // loginState 1 shows image 1. loginState 2 is shown as the locked image 0.
  manager.find("00-90-E8-00-00-0A", DeviceTableId::main)->loginState = 1;
  manager.find("00-90-E8-00-00-02", DeviceTableId::main)->loginState = 2;

  DeviceListRows list(manager);
  list.rebuildWithDefaultColumns();

  // The devices replied in a different order, yet the rows come out sorted by MAC. Row numbers
  // start at 1.
  EXPECT_EQ(macsOf(list), (std::vector<std::string>{"00-90-E8-00-00-02", "00-90-E8-00-00-0A",
                                                    "00-90-E8-00-00-0B"}));
  ASSERT_EQ(list.rowCount(), 3u);
  EXPECT_EQ(list.rows()[0].number, 1);
  EXPECT_EQ(list.rows()[2].number, 3);
  EXPECT_EQ(list.rows()[0].loginImage, 0);  // refused counts as locked
  EXPECT_EQ(list.rows()[1].loginImage, 1);
  // The cells skip the "No." column. The model name, mask and firmware come from the made-up
  // reply.
  EXPECT_EQ(list.rows()[1].cells,
            (std::vector<std::string>{"ZIV-AP-5200", "198.18.0.10", "00-90-E8-00-00-0A",
                                      "255.255.255.0", "1.4.2 Build 13100817"}));

  manager.clear(DeviceTableId::main);
  list.rebuildWithDefaultColumns();
  EXPECT_EQ(list.rowCount(), 0u);
}

TEST(DeviceListRowsTest, UserColumnsTakeTheirValuesAndWidthsFromTheRecords) {
  SearchManager manager;
  addDevice(manager, "00-90-E8-00-00-01", "198.18.0.1");
  addDevice(manager, "00-90-E8-00-00-02", "198.18.0.2");
  setInfo(manager, "00-90-E8-00-00-01", "SSID", "corp\nguest");
  setInfo(manager, "00-90-E8-00-00-02", "Channel", "6");
  // Noting a label with its value gives the known width used below. SSID's 29 is the length of its
  // shortened cell, and Channel's 7 is the length of its caption.
  manager.knownLabels.note("SSID", "corp\nguest");
  manager.knownLabels.note("Channel", "6");

  DeviceListRows list(manager);
  list.rebuildWithUserColumns({"SSID", "Channel", "IP address"});

  const std::vector<DeviceListColumn> expectedColumns = {
      {"No", 50}, {"SSID", 8 * 29 + 5}, {"Channel", 61}, {"IP address", 85}};
  EXPECT_EQ(list.columns(), expectedColumns);
  EXPECT_EQ(list.rows()[0].cells,
            (std::vector<std::string>{"corp   *Multiple SSID enabled", "", "198.18.0.1"}));
  EXPECT_EQ(list.rows()[1].cells, (std::vector<std::string>{"", "6", "198.18.0.2"}));
}

TEST(DeviceListRowsTest, RowRefreshAppendAndColumnReplacement) {
  SearchManager manager;
  addDevice(manager, "00-90-E8-00-00-01", "198.18.0.1");
  addDevice(manager, "00-90-E8-00-00-02", "198.18.0.2");
  DeviceListRows list(manager);
  list.rebuildWithDefaultColumns();

  EXPECT_EQ(list.findRow("00-90-E8-00-00-02"), 1);
  EXPECT_EQ(list.findRow("00-90-E8-00-00-99"), -1);

  ZIVDevice* second = manager.find("00-90-E8-00-00-02", DeviceTableId::main);
  setInfo(manager, "00-90-E8-00-00-02", "IP address", "198.18.9.9");
  second->loginState = 1;
  // refreshRow rebuilds that one row from its record and returns the row's index. The IP cell now
  // shows the info-map value, and the other rows are not touched.
  EXPECT_EQ(list.refreshRow("00-90-E8-00-00-02"), 1);
  EXPECT_EQ(list.rows()[1].cells[1], "198.18.9.9");
  EXPECT_EQ(list.rows()[1].loginImage, 1);
  EXPECT_EQ(list.rows()[0].cells[1], "198.18.0.1");
  EXPECT_EQ(list.refreshRow("00-90-E8-00-00-99"), -1);

  // A record merged in later gets a row at the end, numbered by its place.
  addDevice(manager, "00-90-E8-00-00-00", "198.18.0.100");
  // This MAC would sort first, yet appendRow puts it last and numbers it by position, 3. A MAC
  // with no record returns -1 and adds no row.
  EXPECT_EQ(list.appendRow("00-90-E8-00-00-00"), 2);
  EXPECT_EQ(list.rows()[2].number, 3);
  EXPECT_EQ(list.appendRow("00-90-E8-00-00-77"), -1);
  EXPECT_EQ(list.rowCount(), 3u);

  list.replaceColumns(DeviceListColumns::firstShowColumns({"Device MAC address"}));
  // Swapping the columns recomputes every row's cells for the new captions.
  EXPECT_EQ(list.rows()[2].cells, std::vector<std::string>{"00-90-E8-00-00-00"});

  // A row whose record has left the table keeps its cells and counts as gone.
  ASSERT_TRUE(manager.remove("00-90-E8-00-00-01", DeviceTableId::main));
  // Once the record is gone, refreshRow still returns the row's index, but the cells keep their
  // last text and the row no longer has a device.
  EXPECT_EQ(list.refreshRow("00-90-E8-00-00-01"), 0);
  EXPECT_EQ(list.rows()[0].cells, std::vector<std::string>{"00-90-E8-00-00-01"});
  EXPECT_EQ(list.deviceOfRow(0), nullptr);
  EXPECT_EQ(list.deviceOfRow(1), second);
  // Index 7 is past the last row, and like the removed row it reports no device.
  const std::vector<SelectedRowState> states = list.selectionStates({0, 1, 7});
  ASSERT_EQ(states.size(), 3u);
  EXPECT_FALSE(states[0].hasDevice);
  EXPECT_TRUE(states[1].hasDevice);
  EXPECT_EQ(states[1].loginState, 1);
  EXPECT_FALSE(states[2].hasDevice);
}

TEST(DeviceListRowsTest, DuplicateAddressChecks) {
  SearchManager manager;
  addDevice(manager, "00-90-E8-00-00-01", "192.168.127.253");
  addDevice(manager, "00-90-E8-00-00-02", "192.168.127.25");
  addDevice(manager, "00-90-E8-00-00-03", "192.168.127.253");
  addDevice(manager, "00-90-E8-00-00-04", "192.168.127.254");
  DeviceListRows list(manager);
  list.rebuildWithDefaultColumns();

  EXPECT_TRUE(list.hasDuplicateIpInAllRows());
  EXPECT_TRUE(list.hasDuplicateIp({0, 2}));
  EXPECT_FALSE(list.hasDuplicateIp({0, 1, 3}));  // exact text: "…25" is not "…253"
  EXPECT_FALSE(list.hasDuplicateIp({2}));
  EXPECT_FALSE(list.hasDuplicateIp({}));

  // The check reads the records, not the cells shown.
  manager.find("00-90-E8-00-00-04", DeviceTableId::main)->deviceIp = "192.168.127.25";
  // The record's deviceIp is changed while the shown cell is not, and the duplicate is still
  // found.
  EXPECT_TRUE(list.hasDuplicateIp({1, 3}));

  // Rows whose record has gone are passed over.
  ASSERT_TRUE(manager.remove("00-90-E8-00-00-03", DeviceTableId::main));
  // Row 2's record has been removed, so the row is skipped and rows 0 and 2 no longer count as
  // duplicates.
  EXPECT_FALSE(list.hasDuplicateIp({0, 2}));
}

}  // namespace
