/*
 * Tests DatabaseManager against the SQLite file prepared by ManagementDatabaseFixture. It covers
 * properties, groups, IP and name policies, search ranges and the device table. Each test either
 * drives the manager's load, add, save and delete calls and then checks the rows with the
 * fixture's sql and scalar helpers or a raw CppSQLite3DB connection, or writes rows behind the
 * manager's back and checks what it loads. The in-memory copies are compared with the stored rows
 * to show which calls write through at once and which wait for a save. The SearchManager member is
 * both the target of loadDevices and the source for saveDevices. Failures are read from
 * lastError(), whose code and message come from SQLite.
 */
#include "management/DatabaseManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ManagementDatabaseFixture.h"
#include "discovery/SearchManager.h"
#include "management/GroupTree.h"

namespace {


class DatabaseManagerTest : public ManagementDatabaseFixture {
 protected:
  // Adds a group through the manager as the console does; its new id.
  int addGroup(int parentId, const std::string& name, int level, int index, int absoluteIndex) {
    // Only the parent's id is filled in. addGroup writes the new row id back into model, which is
    // why model.group_id is returned.
    deviceGroupModel parent;
    parent.group_id = parentId;
    deviceGroupModel model;
    model.group_name = name;
    model.group_level = level;
    model.group_index = index;
    model.group_AbsoluteIndex = absoluteIndex;
    // EXPECT rather than ASSERT is used because gtest's ASSERT needs a void function. A failure
    // still prints the library's message.
    EXPECT_TRUE(database.addGroup(&parent, model)) << database.lastError().message;
    return model.group_id;
  }

  // Places a bare record, with only its MAC set, in the directed table. The returned reference
  // lets a test fill in fields before saveDevices.
  ZIVDevice& addManaged(const std::string& mac) {
    auto record = std::make_unique<ZIVDevice>();
    record->macAddr = mac;
    return *manager.addRecord(std::move(record), DeviceTableId::directed);
  }

  SearchManager manager;
};

TEST_F(DatabaseManagerTest, ASwitchIsOnOnlyForTheExactTextOneAndANumberIsTheLeadingInteger) {
  // Each case holds the text written straight into the row and the expected switch and integer
  // readings.
  struct Case {
    const char* stored;
    bool on;
    int number;
  };
  const std::vector<Case> cases = {
      {"1", true, 1},   {"0", false, 0},     {"true", false, 0}, {"01", false, 1},   {" 1", false, 1},
      {"1 ", false, 1}, {"15 s", false, 15}, {"abc", false, 0},  {"", false, 0},     {"  -3x", false, -3},
      {"+42", false, 42}, {"99999999999", false, 2147483647},
  };
  for (const Case& entry : cases) {
    // A separate raw connection writes the row and is closed before loadProperties, so the manager
    // only sees the value by loading it.
    CppSQLite3DB raw;
    raw.open(file.string());
    CppSQLite3Statement update = raw.prepare("update property set property_value = ? where property_key = ?;");
    update.bindText(1, entry.stored);
    update.bindText(2, "INT_REFRESH_TIME");
    update.executeUpdate();
    raw.close();
    ASSERT_TRUE(database.loadProperties()) << database.lastError().message;
    // getProperty returns the stored text untouched, whatever its readings.
    EXPECT_EQ(database.getProperty("INT_REFRESH_TIME"), entry.stored);
    EXPECT_EQ(database.getBoolProperty("INT_REFRESH_TIME"), entry.on) << '"' << entry.stored << '"';
    EXPECT_EQ(database.getIntProperty("INT_REFRESH_TIME"), entry.number) << '"' << entry.stored << '"';
  }
}

TEST_F(DatabaseManagerTest, TheDeliveredSettingsLoadAndOnlyExistingRowsAreStored) {
  ASSERT_TRUE(database.loadProperties());
  // The fixture database ships with these seven keys, and each has a value.
  for (const char* key : {"ENABLE_AUTO_REFRESH", "SEARCH_LAN", "INT_REFRESH_TIME", "INT_QUERY_INFO_TIME",
                          "ENABLE_POLICY1", "ENABLE_POLICY2", "ENABLE_SYSTEM_ALERT"}) {
    EXPECT_FALSE(database.getProperty(key).empty()) << key;
  }
  // A missing key reads as empty text, false and 0.
  EXPECT_EQ(database.getProperty("NO_SUCH_KEY"), "");
  EXPECT_FALSE(database.getBoolProperty("NO_SUCH_KEY"));
  EXPECT_EQ(database.getIntProperty("NO_SUCH_KEY"), 0);

  // A false switch is stored as "0".
  database.setBoolProperty("ENABLE_POLICY1", false);
  database.setProperty("INT_REFRESH_TIME", "42");
  // A key without a row is accepted in memory, but saveProperties only updates existing rows, so
  // the count stays at the seven keys.
  database.setProperty("NO_SUCH_KEY", "7");
  ASSERT_TRUE(database.saveProperties()) << database.lastError().message;
  EXPECT_EQ(scalar("select property_value as v from property where property_key = 'ENABLE_POLICY1';"), "0");
  EXPECT_EQ(scalar("select property_value as v from property where property_key = 'INT_REFRESH_TIME';"), "42");
  EXPECT_EQ(scalar("select count(*) as v from property;"), "7");
}

TEST_F(DatabaseManagerTest, OnlyStoredGroupsWithAnIdAboveZeroExist) {
  const int stored = addGroup(-1, "Plant A", 1, 1, 2);
  // putGroup puts the built-in entries and a default model in memory, where group() finds them as
  // -1 and -2. groupExists still refuses every id of zero or below, and it refuses an id with no
  // stored row.
  database.putGroup(GroupTree::topEntry());
  database.putGroup(GroupTree::uncategorizedEntry());
  deviceGroupModel zero;
  database.putGroup(zero);
  EXPECT_TRUE(database.group(-1).has_value());
  EXPECT_TRUE(database.group(-2).has_value());
  for (const int id : {0, -1, -2, stored + 1}) EXPECT_FALSE(database.groupExists(id)) << id;
  EXPECT_TRUE(database.groupExists(stored));
}

// The polling thread categorises while the window thread rebuilds the tree:
// a stored group never seems to be gone (its devices would go to
// "Uncategrorized" for good), nor a policy.
TEST_F(DatabaseManagerTest, AGroupOrPolicyNeverSeemsGoneWhileTheyAreLoadedAgain) {
  const int stored = addGroup(-1, "Plant A", 1, 1, 2);
  sql("insert into policy_str(policy_string, group_id, policy_enable) values ('GATE', " + std::to_string(stored) +
      ", 1);");
  ASSERT_TRUE(database.loadGroups());
  ASSERT_TRUE(database.loadNamePolicies());
  // loading is atomic because this thread polls it while the reload thread sets it.
  std::atomic<bool> loading{true};
  std::thread reloads([&] {
    for (int i = 0; i < 200; ++i) {
      database.loadGroups();
      database.loadNamePolicies();
    }
    loading = false;
  });
  int groupGone = 0;
  int policyGone = 0;
  // Every check runs while reloads are in progress. A single moment where the cache is emptied
  // before it is filled again would be counted.
  while (loading) {
    groupGone += database.groupExists(stored) ? 0 : 1;
    policyGone += database.namePolicies().empty() ? 1 : 0;
  }
  reloads.join();
  EXPECT_EQ(groupGone, 0);
  EXPECT_EQ(policyGone, 0);
}

TEST_F(DatabaseManagerTest, AnAddedGroupIsReadBackWithItsIdAndParent) {
  const int top = addGroup(-1, "Plant A", 1, 1, 2);
  // Ids grow with each insert, so the child's id is above its parent's.
  const int below = addGroup(top, "Line 1", 2, 0, 3);
  EXPECT_GT(top, 0);
  EXPECT_GT(below, top);
  ASSERT_TRUE(database.loadGroups());
  const std::map<int, deviceGroupModel> groups = database.groups();
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups.at(top).group_parent, -1);
  EXPECT_EQ(groups.at(top).group_level, 1);
  EXPECT_EQ(groups.at(top).group_name, "Plant A");
  EXPECT_EQ(groups.at(below).group_parent, top);
  EXPECT_EQ(groups.at(below).group_level, 2);
  // A group added without a self id reads back as empty text.
  EXPECT_EQ(groups.at(below).group_self_id, "");
}

TEST_F(DatabaseManagerTest, DeletingAGroupRemovesItsSubgroupsAndPoliciesDeepestFirst) {
  const int plant = addGroup(-1, "Plant", 1, 1, 2);
  const int line = addGroup(plant, "Line", 2, 0, 3);
  const int cell = addGroup(line, "Cell", 3, 0, 4);
  const int other = addGroup(-1, "Other", 1, 2, 5);
  // Every group gets one IP policy and one name policy, so each deletion is visible in both
  // tables.
  for (const int group : {plant, line, cell, other}) {
    policyIpModel address;
    address.setStart("10.0.0.1");
    address.setEnd("10.0.0.9");
    address.group_id = group;
    address.policy_enable = true;
    ASSERT_TRUE(database.addIpPolicy(address));
    policyStrModel name;
    name.policy_string = "AP";
    name.group_id = group;
    name.policy_enable = true;
    ASSERT_TRUE(database.addNamePolicy(name));
  }
  // Every deletion is written down in the order it happens.
  sql("create table deleted(what text);"
      "create trigger g after delete on deviceGroup begin insert into deleted values('group ' || old.group_id); end;"
      "create trigger i after delete on policy_ip begin insert into deleted values('ip ' || old.group_id); end;"
      "create trigger s after delete on policy_str begin insert into deleted values('str ' || old.group_id); end;");

  // deleteGroup starts from the deepest subgroup. For each group it removes the IP policies, then
  // the name policies, then the group row, as the trigger log below records.
  ASSERT_TRUE(database.deleteGroup(plant)) << database.lastError().message;

  std::vector<std::string> order;
  CppSQLite3DB raw;
  raw.open(file.string());
  for (CppSQLite3Query rows = raw.executeQuery("select what from deleted order by rowid;"); !rows.atEnd();
       rows.next()) {
    order.push_back(rows.textValue("what", ""));
  }
  const auto named = [](const char* kind, int id) { return std::string(kind) + " " + std::to_string(id); };
  EXPECT_EQ(order, (std::vector<std::string>{named("ip", cell), named("str", cell), named("group", cell),
                                             named("ip", line), named("str", line), named("group", line),
                                             named("ip", plant), named("str", plant), named("group", plant)}));
  // Only Other and its policies remain, both in the tables and in the in-memory copies.
  EXPECT_EQ(scalar("select group_concat(group_id) as v from deviceGroup;"), std::to_string(other));
  EXPECT_EQ(scalar("select count(*) as v from policy_ip;"), "1");
  EXPECT_EQ(scalar("select count(*) as v from policy_str;"), "1");
  for (const int gone : {plant, line, cell}) EXPECT_FALSE(database.groupExists(gone)) << gone;
  EXPECT_TRUE(database.groupExists(other));
  ASSERT_EQ(database.ipPolicies().size(), 1u);
  EXPECT_EQ(database.ipPolicies().begin()->second.group_id, other);
  ASSERT_EQ(database.namePolicies().size(), 1u);
  EXPECT_EQ(database.namePolicies().begin()->second.group_id, other);
}

TEST_F(DatabaseManagerTest, APolicyIsEnabledOnlyByAStoredOne) {
  const int group = addGroup(-1, "Plant", 1, 1, 2);
  // Only a stored 1 counts as enabled; 0, 2 and -1 are all off.
  for (const int stored : {0, 1, 2, -1}) {
    sql("insert into policy_ip(start_ip, end_ip, group_id, policy_enable) values('10.0.0.1', '10.0.0.9', " +
        std::to_string(group) + ", " + std::to_string(stored) + ");"
        "insert into policy_str(policy_string, group_id, policy_enable) values('AP', " +
        std::to_string(group) + ", " + std::to_string(stored) + ");");
  }
  ASSERT_TRUE(database.loadIpPolicies());
  ASSERT_TRUE(database.loadNamePolicies());
  std::vector<bool> addressEnables;
  std::vector<bool> nameEnables;
  database.forEachIpPolicy([&](const policyIpModel& policy) {
    addressEnables.push_back(policy.policy_enable);
    EXPECT_EQ(policy.group_name, "Plant");
    EXPECT_EQ(policy.startAddress, ipAddressClass(10, 0, 0, 1));
    EXPECT_EQ(policy.startValue, 0x0A000001u);
    EXPECT_EQ(policy.endAddress, ipAddressClass(10, 0, 0, 9));
  });
  database.forEachNamePolicy([&](const policyStrModel& policy) { nameEnables.push_back(policy.policy_enable); });
  EXPECT_EQ(addressEnables, (std::vector<bool>{false, true, false, false}));
  EXPECT_EQ(nameEnables, (std::vector<bool>{false, true, false, false}));
}

// Both kinds share one implementation: each is written, saved and deleted
// column by column as the other, and never touches the other's table.
TEST_F(DatabaseManagerTest, BothPolicyKindsAreAddedSavedAndDeletedAlike) {
  const int plant = addGroup(-1, "Plant", 1, 1, 2);
  const int depot = addGroup(-1, "Depot", 1, 2, 3);
  // "id:text:group:switch" of every stored row, by id.
  const auto described = [](const std::string& id, const std::string& text) {
    return "select group_concat(r, ' ') as v from (select " + id + " || ':' || " + text +
           " || ':' || group_id || ':' || policy_enable as r from ";
  };
  // Builds one such row; for example, entry(5, "AP1", 3, true) gives "5:AP1:3:1".
  const auto entry = [](int id, const std::string& text, int group, bool on) {
    return std::to_string(id) + ":" + text + ":" + std::to_string(group) + ":" + (on ? "1" : "0");
  };
  const auto joined = [](const std::vector<std::string>& rows) {
    std::string text;
    for (const std::string& row : rows) text += (text.empty() ? "" : " ") + row;
    return text;
  };
  // Binds one policy kind's table and manager calls, so the same steps below run against each
  // kind.
  struct Kind {
    std::string table;
    std::string otherTable;
    std::string storedRows;  // described() of the table
    std::function<bool(int n, int group, bool on)> add;
    std::function<std::string(int n)> text;
    // The copy in memory, described as the stored rows are.
    std::function<std::vector<std::string>()> held;
    std::function<void(int id, bool on)> setEnable;
    std::function<bool()> save;
    std::function<bool(int id)> remove;
    std::function<bool(int group)> removeOfGroup;
  };
  const std::vector<Kind> kinds = {
      {"policy_ip", "policy_str", described("policy_ip_id", "start_ip || '-' || end_ip") + "policy_ip order by 1);",
       [&](int n, int group, bool on) {
         policyIpModel model;
         model.setStart("10.0.0." + std::to_string(n));
         model.setEnd("10.0.9." + std::to_string(n));
         model.group_id = group;
         model.policy_enable = on;
         return database.addIpPolicy(model);
       },
       [](int n) { return "10.0.0." + std::to_string(n) + "-10.0.9." + std::to_string(n); },
       [&] {
         std::vector<std::string> rows;
         for (const auto& [id, p] : database.ipPolicies()) {
           rows.push_back(entry(id, p.startText + "-" + p.endText, p.group_id, p.policy_enable));
           EXPECT_EQ(p.policy_ip_id, id);
           EXPECT_EQ(p.group_name, p.group_id == plant ? "Plant" : "Depot");
         }
         return rows;
       },
       [&](int id, bool on) { database.setIpPolicyEnable(id, on); }, [&] { return database.saveIpPolicies(); },
       [&](int id) { return database.deleteIpPolicy(id); },
       [&](int group) { return database.deleteIpPoliciesOfGroup(group); }},
      {"policy_str", "policy_ip", described("policy_str_id", "policy_string") + "policy_str order by 1);",
       [&](int n, int group, bool on) {
         policyStrModel model;
         model.policy_string = "AP" + std::to_string(n);
         model.group_id = group;
         model.policy_enable = on;
         return database.addNamePolicy(model);
       },
       [](int n) { return "AP" + std::to_string(n); },
       [&] {
         std::vector<std::string> rows;
         for (const auto& [id, p] : database.namePolicies()) {
           rows.push_back(entry(id, p.policy_string, p.group_id, p.policy_enable));
           EXPECT_EQ(p.policy_str_id, id);
           EXPECT_EQ(p.group_name, p.group_id == plant ? "Plant" : "Depot");
         }
         return rows;
       },
       [&](int id, bool on) { database.setNamePolicyEnable(id, on); }, [&] { return database.saveNamePolicies(); },
       [&](int id) { return database.deleteNamePolicy(id); },
       [&](int group) { return database.deleteNamePoliciesOfGroup(group); }},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.table);
    // Both tables are emptied, then one row goes into the other table, so the last check can show
    // that it survived.
    sql("delete from policy_ip; delete from policy_str;"
        "insert into " + kind.otherTable + " (group_id, policy_enable) values (" + std::to_string(plant) + ", 1);");
    // Texts, groups and switches that differ in every column, so that no two
    // columns can trade places unseen.
    struct Added {
      int n;
      int group;
      bool on;
    };
    const std::vector<Added> added = {{1, plant, true}, {2, depot, false}, {3, plant, false}, {4, depot, true}};
    for (const Added& row : added) ASSERT_TRUE(kind.add(row.n, row.group, row.on)) << database.lastError().message;
    const std::vector<std::string> held = kind.held();
    ASSERT_EQ(held.size(), added.size());
    // std::stoi reads only the leading id of "id:...", so first is the id of the first added row.
    // The following rows are expected to have consecutive ids after it.
    const int first = std::stoi(held[0]);
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < added.size(); ++i) {
      expected.push_back(entry(first + static_cast<int>(i), kind.text(added[i].n), added[i].group, added[i].on));
    }
    EXPECT_EQ(held, expected);
    EXPECT_EQ(scalar(kind.storedRows), joined(expected));

    // Switches change in memory alone until saved; an unknown id changes nothing.
    kind.setEnable(first, false);
    kind.setEnable(first + 2, true);
    // No row has id first+99, so this call changes nothing.
    kind.setEnable(first + 99, true);
    // Nothing has been saved yet, so the table still holds the original switches.
    EXPECT_EQ(scalar(kind.storedRows), joined(expected));
    ASSERT_TRUE(kind.save()) << database.lastError().message;
    // After the save, row 1 is off and row 3 is on, both in memory and in the table.
    expected[0] = entry(first, kind.text(1), plant, false);
    expected[2] = entry(first + 2, kind.text(3), plant, true);
    EXPECT_EQ(kind.held(), expected);
    EXPECT_EQ(scalar(kind.storedRows), joined(expected));

    // Row 2 is deleted by id, then rows 1 and 3 with their group, leaving only row 4.
    ASSERT_TRUE(kind.remove(first + 1));
    ASSERT_TRUE(kind.removeOfGroup(plant));
    expected = {expected[3]};
    EXPECT_EQ(kind.held(), expected);
    EXPECT_EQ(scalar(kind.storedRows), joined(expected));
    EXPECT_EQ(scalar("select count(*) as v from " + kind.otherTable + ";"), "1");
  }
}

TEST_F(DatabaseManagerTest, RangesAreAddedSavedAndDeleted) {
  searchRangeModel range;
  range.start_ip = "198.18.0.1";
  range.end_ip = "198.18.0.254";
  range.range_enable = 1;
  ASSERT_TRUE(database.addRange(range));
  // The same model is added again with a new start, giving a second row.
  range.start_ip = "198.18.1.1";
  ASSERT_TRUE(database.addRange(range));
  ASSERT_EQ(database.ranges().size(), 2u);
  // The smallest id in ranges() is taken as the first range.
  const int first = database.ranges().begin()->first;
  database.setRangeEnable(first, false);
  ASSERT_TRUE(database.saveRanges());
  EXPECT_EQ(scalar("select range_enable as v from searchRange where range_id = " + std::to_string(first) + ";"), "0");
  ASSERT_TRUE(database.deleteRange(first));
  EXPECT_EQ(scalar("select count(*) as v from searchRange;"), "1");
  EXPECT_EQ(database.ranges().size(), 1u);
  // clearRanges empties only the in-memory copy; the table keeps its last row.
  database.clearRanges();
  EXPECT_TRUE(database.ranges().empty());
  EXPECT_EQ(scalar("select count(*) as v from searchRange;"), "1");
}

TEST_F(DatabaseManagerTest, ADeviceRowLoadsIntoTheManagedTable) {
  const int group = addGroup(-1, "Plant", 1, 1, 2);
  // The first row has a NULL device name. The second points at group 999, which has no row.
  sql("insert into device(macAddr, deviceIp, group_id, model_name, device_name) values"
      "('00-11-22-33-44-55', '198.18.0.20', " + std::to_string(group) + ", 'ZIV-AP', NULL),"
      "('00-11-22-33-44-66', '198.18.0.21', 999, 'ZIV-AP', 'Gate');");
  addManaged("AA-AA-AA-AA-AA-AA");  // a leftover: loading empties the table first

  ASSERT_TRUE(database.loadDevices(manager)) << database.lastError().message;

  // SearchManager is locked as a mutex while its table is read.
  std::lock_guard hold(manager);
  ASSERT_EQ(manager.table(DeviceTableId::directed).size(), 2u);
  ZIVDevice* named = manager.find("00-11-22-33-44-66", DeviceTableId::directed);
  ZIVDevice* unnamed = manager.find("00-11-22-33-44-55", DeviceTableId::directed);
  ASSERT_NE(named, nullptr);
  ASSERT_NE(unnamed, nullptr);
  // A NULL device name is read as empty text.
  EXPECT_EQ(unnamed->infoMap.at("Device name"), "");
  EXPECT_EQ(unnamed->groupId, group);
  EXPECT_EQ(unnamed->groupName, "Plant");
  // The stored address text is parsed into its four parts.
  EXPECT_EQ(unnamed->ipParts, ipAddressClass(198, 18, 0, 20));
  EXPECT_EQ(named->infoMap.at("Device name"), "Gate");
  // Its group is gone: it reads as no group.
  EXPECT_EQ(named->groupId, 0);
  EXPECT_EQ(named->groupName, "");
}

TEST_F(DatabaseManagerTest, SavedDevicesComeBackWithTheirSixByteAddresses) {
  ZIVDevice& record = addManaged("00-11-00-FF-80-0A");
  record.deviceID = {0x00, 0x11, 0x00, 0xFF, 0x80, 0x0A};
  record.utilityID = {0xFF, 0x00, 0x00, 0x00, 0x00, 0x01};
  record.deviceIp = "198.18.0.20";
  record.utilityIp = "198.18.0.1";
  record.netMask = "255.254.0.0";
  record.gateway = "198.18.0.254";
  record.dns1 = "198.18.0.53";
  record.dns2 = "198.18.1.53";
  record.modelName = "ZIV-AP-5200";
  record.firmwareVersion = "1.4.2";
  record.groupId = 3;
  record.groupName = "Plant";
  record.infoMap["Device name"] = "Gate 7";
  // Leading spaces and units are dropped: " -67 dBm" is stored as -67 and "54 Mbps" as 54. The
  // channel, which has no entry, is stored as 0.
  record.infoMap["Signal strength"] = " -67 dBm";
  record.infoMap["Transmission rate"] = "54 Mbps";
  record.infoMap["Uptime"] = "3 days";  // not a column: only the record in memory has it

  ASSERT_TRUE(database.saveDevices(manager)) << database.lastError().message;
  EXPECT_EQ(scalar("select single_strength as v from device;"), "-67");
  EXPECT_EQ(scalar("select tx_rate as v from device;"), "54");
  EXPECT_EQ(scalar("select channel as v from device;"), "0");
  // deviceID is stored as six raw bytes, which hex() shows as 001100FF800A.
  EXPECT_EQ(scalar("select hex(deviceID) as v from device;"), "001100FF800A");

  ASSERT_TRUE(database.loadDevices(manager)) << database.lastError().message;
  std::lock_guard hold(manager);
  ZIVDevice* loaded = manager.find("00-11-00-FF-80-0A", DeviceTableId::directed);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->infoMap.count("Uptime"), 0u) << "the table was read anew, not the old record kept";
  EXPECT_EQ(loaded->deviceID, (platform::MacAddress{0x00, 0x11, 0x00, 0xFF, 0x80, 0x0A}));
  EXPECT_EQ(loaded->utilityID, (platform::MacAddress{0xFF, 0x00, 0x00, 0x00, 0x00, 0x01}));
  EXPECT_EQ(loaded->deviceIp, "198.18.0.20");
  EXPECT_EQ(loaded->utilityIp, "198.18.0.1");
  EXPECT_EQ(loaded->netMask, "255.254.0.0");
  EXPECT_EQ(loaded->gateway, "198.18.0.254");
  EXPECT_EQ(loaded->dns1, "198.18.0.53");
  EXPECT_EQ(loaded->dns2, "198.18.1.53");
  EXPECT_EQ(loaded->modelName, "ZIV-AP-5200");
  EXPECT_EQ(loaded->firmwareVersion, "1.4.2");
  EXPECT_EQ(loaded->infoMap.at("Device name"), "Gate 7");
}

TEST_F(DatabaseManagerTest, SavingAnEmptyManagedTableEmptiesTheDeviceTable) {
  sql("insert into device(macAddr) values('00-11-22-33-44-55'), ('00-11-22-33-44-66');");
  // Saving replaces the whole table with the managed records, so an empty manager leaves no rows.
  ASSERT_TRUE(database.saveDevices(manager)) << database.lastError().message;
  EXPECT_EQ(scalar("select count(*) as v from device;"), "0");
}

TEST_F(DatabaseManagerTest, AFailureWhileSavingLeavesTheDeviceTableAsItWas) {
  // The trigger aborts only the insert of the second managed record, partway through the save.
  sql("insert into device(macAddr) values('00-00-00-00-00-AA'), ('00-00-00-00-00-BB');"
      "create trigger refuse before insert on device when new.macAddr = '00-00-00-00-00-02' "
      "begin select raise(abort, 'refused by the test'); end;");
  addManaged("00-00-00-00-00-01");
  addManaged("00-00-00-00-00-02");
  addManaged("00-00-00-00-00-03");

  EXPECT_FALSE(database.saveDevices(manager));
  // The error keeps SQLite's code 19, and its message has the form "NAME[code]: text".
  EXPECT_EQ(database.lastError().code, 19);
  EXPECT_EQ(database.lastError().message, "SQLITE_CONSTRAINT[19]: refused by the test");
  // The original rows are still there: the delete and the first insert were rolled back together.
  EXPECT_EQ(scalar("select group_concat(macAddr) as v from device;"), "00-00-00-00-00-AA,00-00-00-00-00-BB");

  // The connection was closed and the transaction rolled back: the next
  // operation works on the file.
  sql("drop trigger refuse;");
  // With the trigger gone, the same save writes all three records and lastError is reset to code
  // 0.
  EXPECT_TRUE(database.saveDevices(manager)) << database.lastError().message;
  EXPECT_EQ(scalar("select count(*) as v from device;"), "3");
  EXPECT_EQ(database.lastError().code, 0);
}

TEST_F(DatabaseManagerTest, TheDevicePasswordIsNeverStoredInClear) {
  const std::string password = "Secret-Pass-93";
  ScramblingKey key{};
  const std::string keyText = "k3Y!of-the#installation_0123456Z";
  std::copy(keyText.begin(), keyText.end(), key.begin());
  const LoginColumnProtection protection(key, "utility-pw");

  // The test runs once without protection and once with it, saving the managed table each time.
  for (const bool protectedColumn : {false, true}) {
    database.setLoginProtection(protectedColumn ? std::optional(protection) : std::nullopt);
    ZIVDevice& record = addManaged("00-11-22-33-44-55");
    record.password = password;
    record.userName = "admin";
    ASSERT_TRUE(database.saveDevices(manager)) << database.lastError().message;

    const std::string stored = scalar("select login_id as v from device;");
    EXPECT_EQ(scalar("select login_passwd as v from device;"), "admin");
    if (protectedColumn) {
      EXPECT_EQ(protection.recover(stored), password);
    } else {
      EXPECT_EQ(stored, "");
    }
    // Each pass searches the whole database file for the password text.
    EXPECT_EQ(testing_support::readFile(file).find(password), std::string::npos);
  }
}

TEST_F(DatabaseManagerTest, AFileWithoutTheTablesFailsWithTheLibrarysReason) {
  const std::filesystem::path empty = folder.path() / "empty.sqlite";
  // Points the manager at a database with none of the tables, so loads and saves fail with
  // SQLite's code 1. The message has nothing after the colon, and file names the path.
  database.setPath(empty.string());
  EXPECT_FALSE(database.loadProperties());
  EXPECT_EQ(database.lastError().code, 1);
  EXPECT_EQ(database.lastError().message, "SQLITE_ERROR[1]: ");
  EXPECT_EQ(database.lastError().file, empty.string());
  EXPECT_FALSE(database.loadGroups());
  EXPECT_FALSE(database.saveDevices(manager));
}

}  // namespace
