/*
 * Drives the management dialogs' controllers without their windows, against a private copy of the
 * management database. It covers the group chooser, the policy dialog, Auto Refresh, the property
 * dialog, Add Group and Add Device. Each test fills a controller's fields and calls its action. It
 * then reads back the warnings a RecordingMessageSink caught, the controller's rows and focus, and
 * the stored rows through scalar. Several tests separate two stores: table rows change at once,
 * while switches set through DatabaseManager stay in memory until saveProperties writes them to
 * the property table.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ManagementDatabaseFixture.h"
#include "discovery/SearchManager.h"
#include "management/AddDeviceController.h"
#include "management/AddGroupController.h"
#include "management/AutoRefreshController.h"
#include "management/GroupSelectController.h"
#include "management/GroupTree.h"
#include "management/PolicyController.h"
#include "management/PropertyController.h"
#include "support/RecordingMessageSink.h"

namespace {

using testing_support::RecordingMessageSink;
using Strings = std::vector<std::string>;


// Groups 1 "Plant" and 5 "Depot" under the top entry, 2 "Line" under Plant.
class ManagementDialogTest : public ManagementDatabaseFixture {
 protected:
  // The groups go in with raw SQL before loadGroups, so the manager's loaded groups include them.
  // Plant and Depot are level 1 under -1, and Line is level 2 under Plant.
  void SetUp() override {
    ManagementDatabaseFixture::SetUp();
    sql("insert into deviceGroup(group_id, group_name, group_parent, group_level) values"
        " (1, 'Plant', -1, 1), (2, 'Line', 1, 2), (5, 'Depot', -1, 1);");
    ASSERT_TRUE(database.loadProperties());
    ASSERT_TRUE(database.loadGroups());
  }

  // Dereferences without a check, so only ids the fixture inserted may be passed.
  deviceGroupModel stored(int id) { return *database.group(id); }

  // Shared by controllers built as test members; cases that need their own warnings use a fresh
  // sink.
  RecordingMessageSink messages;
};

// --- The group-choosing dialog ---

TEST_F(ManagementDialogTest, GroupChooserRefusesTheFixedEntriesAndChoosesUserGroups) {
  struct Case {
    int select;
    std::string path;
    bool chosen;
    Strings warnings;
  };
  // The fixed entries -1 and -2 show their names but cannot be chosen, and an id not in the tree
  // shows an empty path. All three give the same warning.
  const std::vector<Case> cases = {
      {-1, "Device Group", false, {"Please select a group."}},
      {-2, "Uncategorized", false, {"Please select a group."}},
      {1, "Plant", true, {}},
      {2, "Line", true, {}},
      {99, "", false, {"Please select a group."}},
  };
  for (const Case& entry : cases) {
    GroupSelectController chooser(database);
    chooser.select(entry.select);
    EXPECT_EQ(chooser.pathText(), entry.path) << entry.select;
    RecordingMessageSink said;
    EXPECT_EQ(chooser.ok(said), entry.chosen) << entry.select;
    EXPECT_EQ(chooser.chosen(), entry.chosen) << entry.select;
    EXPECT_EQ(said.warnings, entry.warnings) << entry.select;
    // chosenGroup carries a group, with the selected id, only when ok accepted.
    const std::optional<deviceGroupModel> group = chooser.chosenGroup();
    ASSERT_EQ(group.has_value(), entry.chosen) << entry.select;
    if (group) {
      EXPECT_EQ(group->group_id, entry.select);
    }
  }
}

TEST_F(ManagementDialogTest, GroupChooserOpensOnTheTopEntryAndCancelChoosesNothing) {
  GroupSelectController chooser(database);
  // Opens on the top entry, and the tree it built puts Line under Plant.
  EXPECT_EQ(chooser.selectedGroupId(), std::optional<int>(-1));
  EXPECT_EQ(chooser.pathText(), "Device Group");
  EXPECT_EQ(chooser.tree().node(2)->parent->group.group_id, 1);

  chooser.select(5);
  ASSERT_TRUE(chooser.ok(messages));
  // cancel drops a choice that ok had already accepted.
  chooser.cancel();
  EXPECT_FALSE(chooser.chosen());
  EXPECT_EQ(chooser.chosenGroup(), std::nullopt);
}

// --- The policy dialog ---

class PolicyDialogTest : public ManagementDialogTest {
 protected:
  // Id 2 is inserted after id 4. ENABLE_POLICY1 is set false in the manager only, while the
  // property test shows the file holding it on, so open must read the switch from the manager.
  void SetUp() override {
    ManagementDialogTest::SetUp();
    sql("insert into policy_ip(policy_ip_id, start_ip, end_ip, group_id, policy_enable) values"
        " (4, '10.0.0.1', '10.0.0.9', 5, 0), (2, '10.0.1.1', '10.0.1.9', 1, 1);"
        "insert into policy_str(policy_str_id, policy_string, group_id, policy_enable) values (3, 'GATE', 2, 1);");
    database.setBoolProperty("ENABLE_POLICY1", false);
    policies.open();
  }

  PolicyController policies{database, messages};
};

TEST_F(PolicyDialogTest, OpensWithTheSwitchesNoGroupAndBothListsInIdOrder) {
  EXPECT_FALSE(policies.fields.addressPoliciesOn);
  EXPECT_TRUE(policies.fields.namePoliciesOn);
  EXPECT_EQ(policies.selectedGroupId(), -2);
  EXPECT_EQ(policies.fields.ipStart, "0.0.0.0");
  // Rows come in id order, 2 before 4, each ticked from policy_enable and showing its group's
  // name.
  ASSERT_EQ(policies.ipRows().size(), 2u);
  EXPECT_EQ(policies.ipRows()[0].policy.policy_ip_id, 2);
  EXPECT_TRUE(policies.ipRows()[0].checked);
  EXPECT_EQ(policies.ipRows()[1].policy.group_name, "Depot");
  EXPECT_FALSE(policies.ipRows()[1].checked);
  ASSERT_EQ(policies.nameRows().size(), 1u);
  EXPECT_EQ(policies.nameRows()[0].policy.group_name, "Line");
}

TEST_F(PolicyDialogTest, AddressPolicyNeedsAGroupThenAUsableRange) {
  struct Case {
    std::optional<int> group;
    const char* start;
    const char* end;
    Strings warnings;
    RangeField focus;
    std::size_t rows;
  };
  const std::vector<Case> cases = {
      {std::nullopt, "10.0.2.1", "10.0.2.9", {"Please select a group."}, RangeField::none, 2},
      {std::nullopt, "0.0.0.0", "0.0.0.0", {"Please select a group."}, RangeField::none, 2},
      {1, "0.0.0.0", "10.0.2.9", {"IP is invalid."}, RangeField::none, 2},
      {1, "10.0.2.9", "10.0.2.1", {"IP range is incorrect."}, RangeField::none, 2},
      {1, "10.0.2.0", "10.0.2.9", {"IP is invalid."}, RangeField::start, 2},
      {1, "10.0.2.1", "10.0.2.255", {"IP is invalid."}, RangeField::end, 2},
      {2, "10.0.2.1", "10.0.3.9", {}, RangeField::none, 3},
  };
  // A fresh controller per case, so only the last case adds a row.
  for (const Case& entry : cases) {
    RecordingMessageSink said;
    PolicyController dialog{database, said};
    dialog.open();
    if (entry.group) dialog.takeAddressGroup(stored(*entry.group));
    dialog.fields.ipStart = entry.start;
    dialog.fields.ipEnd = entry.end;
    const RangeCheckResult result = dialog.addIpPolicy();
    EXPECT_EQ(said.warnings, entry.warnings) << entry.start << " " << entry.end;
    EXPECT_EQ(result.focus, entry.focus) << entry.start << " " << entry.end;
    EXPECT_EQ(dialog.ipRows().size(), entry.rows) << entry.start << " " << entry.end;
  }
  // The accepted range spans two subnets and is stored enabled for group 2.
  EXPECT_EQ(scalar("select group_id || ' ' || start_ip || ' ' || end_ip || ' ' || policy_enable as v from policy_ip"
                   " where policy_ip_id > 4"),
            "2 10.0.2.1 10.0.3.9 1");
}

// The group is checked before the text, so an empty text with no group still gets the group
// warning.
TEST_F(PolicyDialogTest, NamePolicyNeedsAGroupThenAText) {
  struct Case {
    std::optional<int> group;
    const char* text;
    Strings warnings;
    std::size_t rows;
  };
  const std::vector<Case> cases = {
      {std::nullopt, "PUMP", {"Please select a group."}, 1},
      {std::nullopt, "", {"Please select a group."}, 1},
      {5, "", {"Please input string."}, 1},
      {5, "PUMP", {}, 2},
  };
  for (const Case& entry : cases) {
    RecordingMessageSink said;
    PolicyController dialog{database, said};
    dialog.open();
    if (entry.group) dialog.takeNameGroup(stored(*entry.group));
    dialog.fields.filterString = entry.text;
    EXPECT_EQ(dialog.addNamePolicy(), entry.warnings.empty()) << entry.text;
    EXPECT_EQ(said.warnings, entry.warnings) << entry.text;
    EXPECT_EQ(dialog.nameRows().size(), entry.rows) << entry.text;
  }
  // Only the accepted case reaches policy_str, under group 5.
  EXPECT_EQ(scalar("select policy_string || ' ' || group_id as v from policy_str where policy_str_id > 3"), "PUMP 5");
}

TEST_F(PolicyDialogTest, ASelectedRowFillsItsPageAndItsGroupServesBothPages) {
  // Row 1 is id 4. Selecting it fills the address page and makes its group, 5, the dialog's one
  // selected group.
  policies.selectIpRow(1);
  EXPECT_EQ(policies.fields.ipStart, "10.0.0.1");
  EXPECT_EQ(policies.fields.ipEnd, "10.0.0.9");
  EXPECT_EQ(policies.fields.policy1group, "Depot");
  EXPECT_EQ(policies.selectedGroupId(), 5);

  // The group taken on the address page adds the name policy.
  policies.fields.filterString = "Pump";
  ASSERT_TRUE(policies.addNamePolicy());
  // The policy is stored under group 5 although the name page's group field stays empty.
  EXPECT_EQ(policies.nameRows().back().policy.group_id, 5);
  EXPECT_TRUE(policies.fields.policy2group.empty());

  policies.selectNameRow(0);
  EXPECT_EQ(policies.fields.filterString, "GATE");
  EXPECT_EQ(policies.fields.policy2group, "Line");
  EXPECT_EQ(policies.selectedGroupId(), 2);

  // Nothing chosen in the group dialog keeps what was there.
  policies.takeAddressGroup(std::nullopt);
  EXPECT_EQ(policies.selectedGroupId(), 2);
  EXPECT_TRUE(messages.warnings.empty());
}

TEST_F(PolicyDialogTest, DeleteRemovesTheSelectedPolicyAndTheLastOneEmptiesItsPage) {
  // With nothing selected, both deletes do nothing and say nothing.
  policies.deleteIpRow(std::nullopt);
  policies.deleteNameRow(std::nullopt);
  EXPECT_EQ(policies.ipRows().size(), 2u);
  EXPECT_EQ(policies.nameRows().size(), 1u);
  EXPECT_TRUE(messages.all.empty()) << "Delete with nothing selected says nothing";

  policies.selectIpRow(0);
  // Row 0 is id 2, so only id 4 remains in the table.
  policies.deleteIpRow(0);
  EXPECT_EQ(policies.fields.ipStart, "10.0.1.1") << "a policy is left: the fields stay";
  EXPECT_EQ(scalar("select group_concat(policy_ip_id) as v from policy_ip"), "4");
  policies.selectIpRow(0);
  policies.deleteIpRow(0);
  EXPECT_TRUE(policies.ipRows().empty());
  EXPECT_EQ(policies.fields.ipStart, "0.0.0.0");
  EXPECT_EQ(policies.fields.ipEnd, "0.0.0.0");
  EXPECT_EQ(policies.fields.policy1group, "");
  // Emptying the address page resets its fields, and the group goes to -1, not the -2 that open
  // starts with.
  EXPECT_EQ(policies.selectedGroupId(), -1);

  policies.selectNameRow(0);
  policies.deleteNameRow(0);
  EXPECT_EQ(policies.fields.filterString, "");
  EXPECT_EQ(policies.fields.policy2group, "");
  // Both tables end empty, so each delete removed its row from the file at once.
  EXPECT_EQ(scalar("select count(*) as v from policy_ip"), "0");
  EXPECT_EQ(scalar("select count(*) as v from policy_str"), "0");
}

TEST_F(PolicyDialogTest, OkStoresTheSwitchesAndTheRowsCheckBoxes) {
  policies.fields.addressPoliciesOn = true;
  policies.fields.namePoliciesOn = false;
  // Row 0 is id 2 and row 1 is id 4.
  policies.setIpRowChecked(0, false);
  policies.setIpRowChecked(1, true);
  policies.setNameRowChecked(0, false);
  // ok writes each row's tick to its table row at once, while the switches go to the manager only.
  policies.ok();

  EXPECT_EQ(scalar("select group_concat(policy_ip_id || ':' || policy_enable) as v from"
                   " (select * from policy_ip order by policy_ip_id)"),
            "2:0,4:1");
  EXPECT_EQ(scalar("select policy_enable as v from policy_str"), "0");
  EXPECT_TRUE(database.getBoolProperty("ENABLE_POLICY1"));
  EXPECT_FALSE(database.getBoolProperty("ENABLE_POLICY2"));
  EXPECT_EQ(scalar("select property_value as v from property where property_key = 'ENABLE_POLICY2'"), "1")
      << "the switches reach the file when the console closes";
  ASSERT_TRUE(database.saveProperties());
  // saveProperties writes the held switch to the property table.
  EXPECT_EQ(scalar("select property_value as v from property where property_key = 'ENABLE_POLICY2'"), "0");
}

TEST_F(PolicyDialogTest, CancelKeepsAddsButNotTheCheckBoxes) {
  // Adds reach the table at once. A cleared switch or tick without ok never leaves the controller.
  policies.takeNameGroup(stored(1));
  policies.fields.filterString = "AP";
  ASSERT_TRUE(policies.addNamePolicy());
  policies.fields.namePoliciesOn = false;
  policies.setIpRowChecked(0, false);
  // Cancel: the dialog ends without ok().
  EXPECT_TRUE(database.getBoolProperty("ENABLE_POLICY2"));
  EXPECT_EQ(scalar("select count(*) as v from policy_str"), "2");
  EXPECT_EQ(scalar("select policy_enable as v from policy_ip where policy_ip_id = 2"), "1");
}

// --- The Auto Refresh dialog ---

class AutoRefreshDialogTest : public ManagementDialogTest {
 protected:
  void SetUp() override {
    ManagementDialogTest::SetUp();
    // Range 7 is disabled and range 3 enabled, inserted in that order.
    sql("insert into searchRange(range_id, start_ip, end_ip, range_enable) values"
        " (7, '198.18.0.1', '198.18.0.9', 0), (3, '198.18.1.1', '198.18.1.20', 1);");
    ranges.show();
  }

  AutoRefreshController ranges{database, messages};
};

TEST_F(AutoRefreshDialogTest, ShowsTheStoredRangesAndSettings) {
  EXPECT_TRUE(ranges.fields.autoRefreshOn);
  EXPECT_EQ(ranges.fields.refreshTime, "10");
  EXPECT_FALSE(ranges.fields.searchLan);
  // Ranges are editable while SEARCH_LAN is off.
  EXPECT_TRUE(ranges.rangesEditable());
  ASSERT_EQ(ranges.rows().size(), 2u);
  // Listed by id, so id 3 comes first.
  EXPECT_EQ(ranges.rows()[0].range.range_id, 3);
  EXPECT_TRUE(ranges.rows()[0].checked);
  EXPECT_EQ(ranges.rows()[1].range.start_ip, "198.18.0.1");
  EXPECT_FALSE(ranges.rows()[1].checked) << "a disabled range stays listed, not ticked";

  // Selecting row 1 loads its range and enable state into the fields.
  ranges.selectRow(1);
  EXPECT_EQ(ranges.fields.ipStart, "198.18.0.1");
  EXPECT_EQ(ranges.fields.ipEnd, "198.18.0.9");
  EXPECT_FALSE(ranges.fields.rangeEnabled);

  // With SEARCH_LAN on, show lists no ranges and makes them read-only.
  database.setBoolProperty("SEARCH_LAN", true);
  ranges.show();
  EXPECT_FALSE(ranges.rangesEditable());
  EXPECT_TRUE(ranges.rows().empty());

  ranges.close();
  EXPECT_TRUE(ranges.rows().empty());
}

TEST_F(AutoRefreshDialogTest, AddStoresAUsableRangeWithTheEnableBoxAndSelectsTheFirstRow) {
  struct Case {
    const char* start;
    const char* end;
    bool enabled;
    Strings warnings;
    RangeField focus;
    std::size_t rows;
  };
  // Here a .255 start or a .0 end fails with focus on that field. The accepted range crosses from
  // 10.1 to 10.2 and is stored with range_enable 0 from the cleared box.
  const std::vector<Case> cases = {
      {"0.0.0.0", "198.18.2.9", true, {"IP is invalid."}, RangeField::none, 2},
      {"198.18.2.9", "198.18.2.1", true, {"IP range is incorrect."}, RangeField::none, 2},
      {"198.18.2.255", "198.18.3.1", true, {"IP is invalid."}, RangeField::start, 2},
      {"198.18.2.1", "198.18.3.0", true, {"IP is invalid."}, RangeField::end, 2},
      {"10.1.200.1", "10.2.5.1", false, {}, RangeField::none, 3},
  };
  for (const Case& entry : cases) {
    RecordingMessageSink said;
    AutoRefreshController dialog{database, said};
    dialog.show();
    dialog.fields.ipStart = entry.start;
    dialog.fields.ipEnd = entry.end;
    dialog.fields.rangeEnabled = entry.enabled;
    const RangeCheckResult result = dialog.add();
    EXPECT_EQ(said.warnings, entry.warnings) << entry.start;
    EXPECT_EQ(result.focus, entry.focus) << entry.start;
    EXPECT_EQ(dialog.rows().size(), entry.rows) << entry.start;
    // A row to select is offered only after an add succeeds.
    EXPECT_EQ(dialog.rowToSelect().has_value(), entry.warnings.empty()) << entry.start;
  }
  EXPECT_EQ(scalar("select start_ip || '-' || end_ip || ':' || range_enable as v from searchRange"
                   " where range_id > 7"),
            "10.1.200.1-10.2.5.1:0");
}

TEST_F(AutoRefreshDialogTest, DeleteNeedsASelectionAndTheLastOneResetsTheFields) {
  // Unlike the policy dialog, delete with nothing selected warns.
  ranges.deleteRow(std::nullopt);
  EXPECT_EQ(messages.warnings, Strings{"Please select an item."});
  EXPECT_EQ(ranges.rows().size(), 2u);

  ranges.selectRow(1);
  ranges.deleteRow(1);
  // Range 7 is gone and range 3 remains, so the fields keep what row 1 loaded.
  EXPECT_EQ(ranges.fields.ipStart, "198.18.0.1") << "a range is left: the fields stay";
  ranges.deleteRow(0);
  EXPECT_TRUE(ranges.rows().empty());
  EXPECT_EQ(ranges.fields.ipStart, "0.0.0.0");
  EXPECT_EQ(ranges.fields.ipEnd, "0.0.0.0");
  EXPECT_TRUE(ranges.fields.rangeEnabled);
  EXPECT_EQ(scalar("select count(*) as v from searchRange"), "0");
}

TEST_F(AutoRefreshDialogTest, OkRefusesAnIntervalBelowOneAndStoresTheTextAsTyped) {
  struct Case {
    const char* typed;
    bool accepted;
  };
  for (const Case& entry : std::vector<Case>{
           {"0", false}, {"-3", false}, {"abc", false}, {"", false}, {"1", true}, {"15 s", true}, {"150", true}}) {
    RecordingMessageSink said;
    AutoRefreshController dialog{database, said};
    dialog.show();
    // Reset after show, so a refused ok can be seen leaving the stored value at "10".
    database.setProperty("INT_REFRESH_TIME", "10");
    dialog.fields.refreshTime = entry.typed;
    EXPECT_EQ(dialog.ok(), entry.accepted) << entry.typed;
    EXPECT_EQ(said.warnings, entry.accepted ? Strings{} : Strings{"Refreash interval can't less than 1 Sec."})
        << entry.typed;
    EXPECT_EQ(database.getProperty("INT_REFRESH_TIME"), entry.accepted ? entry.typed : "10") << entry.typed;
  }
}

TEST_F(AutoRefreshDialogTest, OkStoresTheSwitchesAndTheRowsEnables) {
  ranges.fields.autoRefreshOn = false;
  ranges.setRowChecked(0, false);
  ranges.setRowChecked(1, true);
  // ok stores the auto-refresh switch and each row's tick; row 0 is id 3 and row 1 is id 7.
  ASSERT_TRUE(ranges.ok());
  EXPECT_FALSE(database.getBoolProperty("ENABLE_AUTO_REFRESH"));
  EXPECT_EQ(scalar("select group_concat(range_id || ':' || range_enable) as v from"
                   " (select * from searchRange order by range_id)"),
            "3:0,7:1");
}

// --- The property dialog ---

TEST_F(ManagementDialogTest, PropertyDialogShowsTheStoredSettings) {
  // Set in the manager only. show reads them from there along with the file's values, and
  // INT_REFRESH_TIME appears as searchTime.
  database.setBoolProperty("ENABLE_POLICY2", false);
  database.setProperty("INT_QUERY_INFO_TIME", "7");
  PropertyController property(database);
  property.show();
  EXPECT_EQ(property.fields.queryInfoTime, "7");
  EXPECT_EQ(property.fields.searchTime, "10");
  EXPECT_TRUE(property.fields.autoRefreshOn);
  EXPECT_TRUE(property.fields.addressPoliciesOn);
  EXPECT_FALSE(property.fields.namePoliciesOn);
  EXPECT_TRUE(property.fields.systemAlertOn);
}

TEST_F(ManagementDialogTest, PropertyDialogChecksTheQueryIntervalFirstThenTheSearchInterval) {
  using Focus = PropertyController::Focus;
  const std::string query = "Query Info Interval can't less than 1 Sec.";
  const std::string search = "Search device interval can't less than 1 Sec.";
  struct Case {
    const char* queryTime;
    const char* searchTime;
    Strings warnings;
    Focus focus;
  };
  // The query interval is checked first, so with both at 0 only its warning appears. Unlike Auto
  // Refresh, trailing text ("3x"), empty text and a twenty-digit number are refused. A leading
  // space or plus sign is accepted.
  const std::vector<Case> cases = {
      {"0", "0", {query}, Focus::queryInfoTime},
      {"abc", "5", {query}, Focus::queryInfoTime},
      {"3x", "5", {query}, Focus::queryInfoTime},
      {"", "5", {query}, Focus::queryInfoTime},
      {"99999999999999999999", "5", {query}, Focus::queryInfoTime},
      {"5", "0", {search}, Focus::searchTime},
      {"5", "-2", {search}, Focus::searchTime},
      {"5", "x", {search}, Focus::searchTime},
      {"1", "1", {}, Focus::none},
      {" 12", "+30", {}, Focus::none},
  };
  for (const Case& entry : cases) {
    // Reset each case, because an accepted case stores the typed values.
    database.setProperty("INT_QUERY_INFO_TIME", "5");
    database.setProperty("INT_REFRESH_TIME", "10");
    PropertyController property(database);
    property.show();
    property.fields.queryInfoTime = entry.queryTime;
    property.fields.searchTime = entry.searchTime;
    RecordingMessageSink said;
    EXPECT_EQ(property.ok(said), entry.warnings.empty()) << entry.queryTime << "/" << entry.searchTime;
    EXPECT_EQ(said.warnings, entry.warnings) << entry.queryTime << "/" << entry.searchTime;
    EXPECT_EQ(property.focus(), entry.focus) << entry.queryTime << "/" << entry.searchTime;
    const bool stored = entry.warnings.empty();
    // The typed texts are stored unchanged, " 12" with its space.
    EXPECT_EQ(database.getProperty("INT_QUERY_INFO_TIME"), stored ? entry.queryTime : "5") << entry.queryTime;
    EXPECT_EQ(database.getProperty("INT_REFRESH_TIME"), stored ? entry.searchTime : "10") << entry.searchTime;
  }
}

TEST_F(ManagementDialogTest, PropertyDialogStoresTheFourSwitches) {
  PropertyController property(database);
  property.show();
  property.fields.autoRefreshOn = false;
  property.fields.addressPoliciesOn = false;
  property.fields.namePoliciesOn = true;
  property.fields.systemAlertOn = false;
  property.fields.searchTime = "20";
  ASSERT_TRUE(property.ok(messages));
  ASSERT_TRUE(database.saveProperties());
  // The whole property table is compared, so a missing or extra key fails as well as a wrong
  // value; searchTime lands in INT_REFRESH_TIME.
  EXPECT_EQ(scalar("select group_concat(property_key || '=' || property_value) as v from"
                   " (select * from property order by property_key)"),
            "ENABLE_AUTO_REFRESH=0,ENABLE_POLICY1=0,ENABLE_POLICY2=1,ENABLE_SYSTEM_ALERT=0,"
            "INT_QUERY_INFO_TIME=5,INT_REFRESH_TIME=20,SEARCH_LAN=0");
}

// --- Add Group with its input box ---

TEST_F(ManagementDialogTest, AddGroupChecksTheSelectionBeforeAskingForTheName) {
  struct Case {
    std::optional<int> selected;
    std::optional<std::string> answer;
    bool asked;
    Strings warnings;
    std::string stored;  // "name parent level" of the new row, "" for none
  };
  // A missing selection and the Uncategorized entry are refused before the name is asked. A
  // cancelled name stores nothing, while an empty name is stored. A child's level is its parent's
  // plus one, so Press under Plant (level 1) gets 2.
  const std::vector<Case> cases = {
      {std::nullopt, "X", false, {"Please select a group."}, ""},
      {-2, "X", false, {"Can't add child group."}, ""},
      {-1, std::nullopt, true, {}, ""},
      {-1, "", true, {}, " -1 1"},
      {1, "Press", true, {}, "Press 1 2"},
  };
  for (const Case& entry : cases) {
    // Removes rows a previous case added, so each case starts with the three fixture groups and
    // the tree is rebuilt from them.
    sql("delete from deviceGroup where group_id > 5;");
    ASSERT_TRUE(database.loadGroups());
    const GroupTree tree = GroupTree::build(database.groups());
    bool asked = false;
    const auto ask = [&]() {
      asked = true;
      return entry.answer;
    };
    RecordingMessageSink said;
    // Returns true exactly when a row is stored.
    EXPECT_EQ(addGroupWithName(database, tree, entry.selected, ask, said), !entry.stored.empty());
    EXPECT_EQ(asked, entry.asked);
    EXPECT_EQ(said.warnings, entry.warnings);
    EXPECT_EQ(scalar("select group_name || ' ' || group_parent || ' ' || group_level as v from deviceGroup"
                     " where group_id > 5"),
              entry.stored);
  }
}

// --- The Add device dialog ---

TEST(AddDeviceDialogTest, StartsUncategorizedAtNoAddressAndAddsUnderTheChosenGroup) {
  SearchManager manager;
  AddDeviceController dialog;
  EXPECT_EQ(dialog.fields.ipAddress, "0.0.0.0");
  EXPECT_EQ(dialog.group().id, -2);

  deviceGroupModel plant;
  plant.group_id = 4;
  plant.group_name = "Plant";
  dialog.takeGroup(plant);
  EXPECT_EQ(dialog.fields.deviceGroup, "Plant");
  deviceGroupModel top;
  top.group_id = -1;
  top.group_name = "Device Group";
  // Taking the top entry clears the group text and falls back to -2; Plant is then taken again for
  // the add.
  dialog.takeGroup(top);
  EXPECT_EQ(dialog.fields.deviceGroup, "") << "the fixed entries are no group for a device";
  EXPECT_EQ(dialog.group().id, -2);
  dialog.takeGroup(plant);

  RecordingMessageSink messages;
  dialog.fields.macAddress = "aa-bb-cc-00-11-22";
  // A new controller has no MAC, so it is refused with the warning checked below.
  EXPECT_FALSE(AddDeviceController{}.ok(manager, messages));
  EXPECT_EQ(messages.warnings, Strings{"Invaild mac address"});
  ASSERT_TRUE(dialog.ok(manager, messages));
  // The manager is locked while its table is searched.
  std::lock_guard hold(manager);
  // The lowercase MAC that was typed is stored in uppercase.
  const ZIVDevice* added = manager.find("AA-BB-CC-00-11-22", DeviceTableId::directed);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->deviceIp, "0.0.0.0");
  EXPECT_EQ(added->groupId, 4);
  EXPECT_EQ(added->groupName, "Plant");
}

}  // namespace
