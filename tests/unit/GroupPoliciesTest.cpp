/*
 * Unit tests for device-group management: building the group tree from stored group records,
 * adding and deleting groups in a test database, checking address ranges, placing devices into
 * groups by address and name policies, and editing managed devices held by a SearchManager. The
 * database tests use the fixture's `database` and read results back through `scalar`. After each
 * add they rebuild the tree, because new group ids are only known once the tree is rebuilt. A
 * RecordingMessageSink collects warnings and questions for comparison, and the flag it is built
 * with is the answer it gives to confirmation questions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ManagementDatabaseFixture.h"
#include "discovery/SearchManager.h"
#include "management/Categorise.h"
#include "management/GroupActions.h"
#include "management/GroupTree.h"
#include "management/ManagedDeviceEdits.h"
#include "management/RangeCheck.h"
#include "support/RecordingMessageSink.h"

namespace {

using testing_support::RecordingMessageSink;


// Sets only id, parent and name; every other field keeps deviceGroupModel's default value.
deviceGroupModel group(int id, int parent, const std::string& name) {
  deviceGroupModel model;
  model.group_id = id;
  model.group_parent = parent;
  model.group_name = name;
  return model;
}

// The ids of a node's children, in order.
std::vector<int> childIds(const GroupTreeNode& node) {
  std::vector<int> ids;
  for (const auto& child : node.children) ids.push_back(child->group.group_id);
  return ids;
}

// Groups are attached in ascending id order from the map. Group 3 names parent 5, which comes
// later, so it is dropped. Group 4 names parent 99, which does not exist, so it is dropped too.
TEST(GroupTreeTest, GroupsHangUnderTheirParentsBelowTheTwoFixedEntries) {
  const std::map<int, deviceGroupModel> groups = {
      {-1, group(-1, -1, "stale top")}, {1, group(1, -1, "Plant")}, {2, group(2, 1, "Line")},
      {3, group(3, 5, "Late child")},   {4, group(4, 99, "Orphan")}, {5, group(5, -1, "Depot")}};
  const GroupTree tree = GroupTree::build(groups);

  // The fixed top entry takes the place of the stored id -1 record ("stale top").
  EXPECT_EQ(tree.top().group.group_id, -1);
  EXPECT_EQ(tree.top().group.group_name, "Device Group");
  // The fixed "Uncategorized" entry (-2) comes first, then the user groups in id order.
  EXPECT_EQ(childIds(tree.top()), (std::vector<int>{-2, 1, 5}));
  EXPECT_EQ(tree.node(-2)->group.group_name, "Uncategorized");
  EXPECT_EQ(childIds(*tree.node(1)), (std::vector<int>{2}));
  // A parent placed after its child, or one that is gone, leaves the child out.
  EXPECT_EQ(tree.node(3), nullptr);
  EXPECT_EQ(tree.node(4), nullptr);

  struct Case {
    int id;
    int depth;
    int absoluteIndex;
  };
  // The absolute index is the node's position in a depth-first walk from the top: -1 is 0, -2 is
  // 1, 1 is 2, its child 2 is 3, and 5 is 4.
  for (const Case& entry : std::vector<Case>{{-1, 0, 0}, {-2, 1, 1}, {1, 1, 2}, {2, 2, 3}, {5, 1, 4}}) {
    EXPECT_EQ(tree.node(entry.id)->depth(), entry.depth) << entry.id;
    EXPECT_EQ(tree.absoluteIndex(entry.id), entry.absoluteIndex) << entry.id;
  }
}

TEST(GroupTreeTest, ANewChildTakesItsPlaceAsTheLastChildOfItsParent) {
  const GroupTree tree =
      GroupTree::build({{1, group(1, -1, "Plant")}, {2, group(2, 1, "Line")}, {5, group(5, -1, "Depot")}});
  struct Case {
    int parent;
    int level;
    int index;
    int absoluteIndex;
  };
  // A new child's index equals its parent's current child count, and its level is the parent's
  // depth plus one. Its absolute index is the slot just after the parent's last descendant. Under
  // -1 (children -2, 1, 5) that gives index 3 and slot 5. Under 1 (child 2 at slot 3) it gives
  // index 1 and slot 4.
  for (const Case& entry : std::vector<Case>{{-1, 1, 3, 5}, {1, 2, 1, 4}, {2, 3, 0, 4}, {5, 2, 0, 5}}) {
    const std::unique_ptr<deviceGroupModel> model = tree.childModel(entry.parent, "New");
    ASSERT_NE(model, nullptr) << entry.parent;
    EXPECT_EQ(model->group_level, entry.level) << entry.parent;
    EXPECT_EQ(model->group_index, entry.index) << entry.parent;
    EXPECT_EQ(model->group_AbsoluteIndex, entry.absoluteIndex) << entry.parent;
    EXPECT_EQ(model->group_parent, entry.parent);
  }
  // Uncategorized cannot take children, and an id missing from the tree gives no model.
  EXPECT_EQ(tree.childModel(-2, "New"), nullptr);
  EXPECT_EQ(tree.childModel(77, "New"), nullptr);
}

class GroupActionsTest : public ManagementDatabaseFixture {
 protected:
  // Two sinks, one confirming every question and one refusing every question.
  RecordingMessageSink yes{true};
  RecordingMessageSink no{false};
};

TEST_F(GroupActionsTest, GroupsAddedUnderTheTopEntryAndUnderAGroupStoreTheirParentAndLevel) {
  GroupTree tree = rebuildGroupTree(database, yes);
  ASSERT_TRUE(addChildGroup(database, tree, -1, "Plant", yes));
  tree = rebuildGroupTree(database, yes);
  // Only the fixed -2 entry and the new group sit under the top, so the new group is at position
  // 1.
  ASSERT_EQ(childIds(tree.top()).size(), 2u);
  const int plant = childIds(tree.top())[1];
  ASSERT_TRUE(addChildGroup(database, tree, plant, "", yes));  // the empty name is accepted
  tree = rebuildGroupTree(database, yes);

  // `||` concatenates in SQL, so "-1/1" means parent -1 and level 1.
  EXPECT_EQ(scalar("select group_parent || '/' || group_level as v from deviceGroup where group_id = " +
                   std::to_string(plant) + ";"),
            "-1/1");
  const int line = childIds(*tree.node(plant)).at(0);
  EXPECT_EQ(scalar("select group_parent || '/' || group_level || '/' || group_name as v from deviceGroup "
                   "where group_id = " + std::to_string(line) + ";"),
            std::to_string(plant) + "/2/");
  EXPECT_TRUE(yes.warnings.empty());
}

TEST_F(GroupActionsTest, AddingIsRefusedWithoutASelectionAndUnderUncategorized) {
  const GroupTree tree = rebuildGroupTree(database, yes);
  const std::vector<std::pair<std::optional<int>, std::string>> cases = {
      {std::nullopt, "Please select a group."}, {-2, "Can't add child group."}, {42, "Please select a group."}};
  for (const auto& [selected, warning] : cases) {
    // Each case gets a fresh sink, so the comparison sees only that case's warnings.
    RecordingMessageSink messages;
    EXPECT_FALSE(addChildGroup(database, tree, selected, "Plant", messages));
    EXPECT_EQ(messages.warnings, std::vector<std::string>{warning});
  }
  // None of the refused adds wrote a row.
  EXPECT_EQ(scalar("select count(*) as v from deviceGroup;"), "0");
}

TEST_F(GroupActionsTest, DeletingAsksFirstRefusesTheFixedEntriesAndGivesTheParentToSelect) {
  GroupTree tree = rebuildGroupTree(database, yes);
  ASSERT_TRUE(addChildGroup(database, tree, -1, "Plant", yes));
  tree = rebuildGroupTree(database, yes);
  const int plant = childIds(tree.top())[1];
  ASSERT_TRUE(addChildGroup(database, tree, plant, "Line", yes));
  tree = rebuildGroupTree(database, yes);
  const int line = childIds(*tree.node(plant))[0];

  for (const int fixed : {-1, -2}) {
    RecordingMessageSink messages{true};
    EXPECT_EQ(deleteSelectedGroup(database, fixed, messages), std::nullopt);
    EXPECT_EQ(messages.warnings, std::vector<std::string>{"Can't delete selected group."});
    // The fixed entries are refused before any confirmation is asked.
    EXPECT_TRUE(messages.questions.empty());
  }
  EXPECT_EQ(deleteSelectedGroup(database, std::nullopt, yes), std::nullopt);
  // A refused confirmation deletes nothing, so both rows remain, as the count of 2 checks.
  EXPECT_EQ(deleteSelectedGroup(database, line, no), std::nullopt);
  EXPECT_EQ(no.questions, std::vector<std::string>{"Are you sure delete group?"});
  EXPECT_EQ(scalar("select count(*) as v from deviceGroup;"), "2");

  // A confirmed delete returns the parent's id for the caller to select. Only the child row goes,
  // so Plant stays.
  EXPECT_EQ(deleteSelectedGroup(database, line, yes), plant);
  EXPECT_EQ(scalar("select count(*) as v from deviceGroup;"), "1");
}

TEST(RangeCheckTest, OnlyUsableRangesPass) {
  struct Case {
    const char* start;
    const char* end;
    bool usable;
    const char* warning;
    RangeField focus;
  };
  const std::vector<Case> cases = {
      {"10.0.0.1", "10.0.0.254", true, "", RangeField::none},
      {"10.0.0.5", "10.0.0.5", true, "", RangeField::none},
      {"10.0.0.1", "10.0.3.254", true, "", RangeField::none},  // several blocks of 256
      {"0.0.0.0", "10.0.0.5", false, "IP is invalid.", RangeField::none},
      {"10.0.0.5", "0.0.0.0", false, "IP is invalid.", RangeField::none},
      {"10.0.0.9", "10.0.0.5", false, "IP range is incorrect.", RangeField::none},
      {"10.0.1.1", "10.0.0.254", false, "IP range is incorrect.", RangeField::none},
      {"10.0.0.0", "10.0.0.5", false, "IP is invalid.", RangeField::start},
      {"10.0.0.255", "10.0.1.5", false, "IP is invalid.", RangeField::start},
      {"10.0.0.1", "10.0.0.255", false, "IP is invalid.", RangeField::end},
      {"10.0.0.1", "10.0.1.0", false, "IP is invalid.", RangeField::end},
  };
  for (const Case& entry : cases) {
    RecordingMessageSink messages;
    const RangeCheckResult result = checkRange(entry.start, entry.end, messages);
    EXPECT_EQ(result.usable, entry.usable) << entry.start << " - " << entry.end;
    EXPECT_EQ(result.focus, entry.focus) << entry.start << " - " << entry.end;
    // A usable range records no warning, so last() is expected to be empty.
    EXPECT_EQ(messages.last(), entry.warning) << entry.start << " - " << entry.end;
  }
}

// Groups 1 "Plant", 2 "Line", 3 "Depot", 4 "Gates"; address policies
// 10.0.0.1-10.0.0.100 -> 1, 10.0.0.50-10.0.1.20 -> 2 and a disabled
// 10.0.0.1-10.0.0.254 -> 3; name policies "GATE" -> 4 and a disabled
// "Pump" -> 3.
class CategoriseTest : public ManagementDatabaseFixture {
 protected:
  void SetUp() override {
    ManagementDatabaseFixture::SetUp();
    sql("insert into deviceGroup(group_id, group_name, group_parent) values"
        " (1, 'Plant', -1), (2, 'Line', -1), (3, 'Depot', -1), (4, 'Gates', -1);"
        "insert into policy_ip(policy_ip_id, start_ip, end_ip, group_id, policy_enable) values"
        " (1, '10.0.0.1', '10.0.0.100', 1, 1), (2, '10.0.0.50', '10.0.1.20', 2, 1),"
        " (3, '10.0.0.1', '10.0.0.254', 3, 0);"
        "insert into policy_str(policy_str_id, policy_string, group_id, policy_enable) values"
        " (1, 'GATE', 4, 1), (2, 'Pump', 3, 0);");
    // The loads run after the inserts, because categorise in the test below depends on these rows.
    ASSERT_TRUE(database.loadProperties());
    ASSERT_TRUE(database.loadGroups());
    ASSERT_TRUE(database.loadIpPolicies());
    ASSERT_TRUE(database.loadNamePolicies());
  }
};

TEST_F(CategoriseTest, TheLastMatchingPolicyDecidesAndNamesActAfterAddresses) {
  struct Case {
    const char* what;
    bool addressPolicies;
    bool namePolicies;
    const char* ip;
    const char* name;  // null: no "Device name" at all
    int groupBefore;
    int groupAfter;
    const char* groupName;
    bool changed;
  };
  const std::vector<Case> cases = {
      {"one address policy", true, true, "10.0.0.10", nullptr, 0, 1, "Plant", true},
      {"start is inside", true, true, "10.0.0.1", "", 0, 1, "Plant", true},
      {"two match: the larger id", true, true, "10.0.0.60", "", 0, 2, "Line", true},
      {"end is inside, another block", true, true, "10.0.1.20", "", 0, 2, "Line", true},
      {"past every range", true, true, "10.0.1.21", "", 0, -2, "Uncategrorized", true},
      {"below every range", true, true, "9.255.255.255", "", 0, -2, "Uncategrorized", true},
      {"a name policy beats the addresses", true, true, "10.0.0.60", "MAIN GATE 3", 0, 4, "Gates", true},
      {"names are case-sensitive", true, true, "10.0.0.60", "main gate 3", 0, 2, "Line", true},
      {"a disabled name policy", true, true, "10.0.0.10", "Pump house", 0, 1, "Plant", true},
      {"address policies off", false, true, "10.0.0.10", "", 0, -2, "Uncategrorized", true},
      {"address policies off, group kept", false, true, "10.0.0.10", "", 3, 3, "kept", false},
      {"name policies off", true, false, "10.0.0.60", "GATE", 0, 2, "Line", true},
      {"a deleted group", false, false, "10.0.9.9", "", 9, -2, "Uncategrorized", true},
      {"already uncategorized", true, true, "10.0.9.9", "", -2, -2, "Uncategrorized", false},
      {"already in the policy's group", true, true, "10.0.0.10", "", 1, 1, "Plant", false},
  };
  for (const Case& entry : cases) {
    // The switches are set on every pass because each one stays set for the cases that follow.
    database.setBoolProperty("ENABLE_POLICY1", entry.addressPolicies);
    database.setBoolProperty("ENABLE_POLICY2", entry.namePolicies);
    ZIVDevice device;
    device.ipParts = ipAddressClass::parse(entry.ip);
    // A null name leaves the "Device name" key out entirely, which is different from an empty
    // value.
    if (entry.name != nullptr) device.infoMap["Device name"] = entry.name;
    device.groupId = entry.groupBefore;
    // A known placeholder name shows whether categorise rewrote groupName; with address policies
    // off and existing group 3 it does not.
    device.groupName = "kept";
    EXPECT_EQ(categorise(device, database), entry.changed) << entry.what;
    EXPECT_EQ(device.groupId, entry.groupAfter) << entry.what;
    EXPECT_EQ(device.groupName, entry.groupName) << entry.what;
  }
}

// The canonical form is six two-digit hex pairs joined by hyphens, upper-cased, with surrounding
// whitespace trimmed. Colons, no separators, a wrong pair count, a one-digit pair, non-hex
// characters and path-like text all fail.
TEST(ManagedDeviceEditsTest, OnlyAMacAddressIsAcceptedInItsCanonicalForm) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"00-11-22-AA-BB-CC", "00-11-22-AA-BB-CC"},
      {"00-11-22-aa-bb-cc", "00-11-22-AA-BB-CC"},
      {" 00-11-22-33-44-55\t", "00-11-22-33-44-55"},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"00:11:22:33:44:55", std::nullopt},
      {"001122334455", std::nullopt},
      {"00-11-22-33-44", std::nullopt},
      {"00-11-22-33-44-55-66", std::nullopt},
      {"0-11-22-33-44-55", std::nullopt},
      {"GG-11-22-33-44-55", std::nullopt},
      {"../../etc/passwd", std::nullopt},
      {"00-11-22-33-44-55/..", std::nullopt},
  };
  for (const auto& [typed, canonical] : cases) EXPECT_EQ(canonicalMacText(typed), canonical) << '"' << typed << '"';
}

TEST(ManagedDeviceEditsTest, AddDeviceRefusesBadAndDuplicateMacsAndKeepsTheCanonicalOne) {
  SearchManager manager;
  const AddDeviceGroup plant{7, "Plant"};
  RecordingMessageSink messages;
  // The device is added in lower case, and the checks below expect it stored upper case.
  ASSERT_TRUE(addManagedDevice(manager, "00-11-22-aa-bb-cc", "198.18.0.20", plant, messages));

  struct Case {
    const char* mac;
    const char* warning;
  };
  // Duplicates are detected after canonicalising, so a mixed-case copy of the stored MAC is still
  // refused.
  for (const Case& entry : std::vector<Case>{{"", "Invaild mac address"},
                                             {"00:11:22:AA:BB:CC", "Invaild mac address"},
                                             {"../x", "Invaild mac address"},
                                             {"00-11-22-AA-BB-CC", "Duplicate mac address!"},
                                             {"00-11-22-aa-BB-cc", "Duplicate mac address!"}}) {
    RecordingMessageSink refused;
    EXPECT_FALSE(addManagedDevice(manager, entry.mac, "198.18.0.21", plant, refused)) << entry.mac;
    EXPECT_EQ(refused.warnings, std::vector<std::string>{entry.warning}) << entry.mac;
  }

  // SearchManager is locked directly, and the table and find reads below are made under that lock.
  std::lock_guard hold(manager);
  EXPECT_EQ(manager.table(DeviceTableId::directed).size(), 1u);
  const ZIVDevice* added = manager.find("00-11-22-AA-BB-CC", DeviceTableId::directed);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->macAddr, "00-11-22-AA-BB-CC");
  EXPECT_EQ(added->deviceIp, "198.18.0.20");
  EXPECT_EQ(added->ipParts, ipAddressClass(198, 18, 0, 20));
  EXPECT_EQ(added->groupId, 7);
  EXPECT_EQ(added->groupName, "Plant");
  EXPECT_TRUE(messages.warnings.empty());
}

TEST(ManagedDeviceEditsTest, TheAddDeviceDialogHoldsOnlyAUserGroup) {
  struct Case {
    std::optional<deviceGroupModel> chosen;
    int id;
    std::string name;
  };
  // Only an ordinary group such as id 5 is kept. No choice, the top entry, Uncategorized and id 0
  // all fall back to -2 with an empty name.
  const std::vector<Case> cases = {{std::nullopt, -2, ""},
                                   {group(5, -1, "Plant"), 5, "Plant"},
                                   {group(-1, -1, "Device Group"), -2, ""},
                                   {group(-2, -1, "Uncategorized"), -2, ""},
                                   {group(0, -1, "Zero"), -2, ""}};
  for (const Case& entry : cases) {
    const AddDeviceGroup held = addDeviceGroupChoice(entry.chosen);
    EXPECT_EQ(held.id, entry.id);
    EXPECT_EQ(held.name, entry.name);
  }
}

TEST(ManagedDeviceEditsTest, ChangeGroupSetsTheIdOfEverySelectedDeviceAfterConfirmation) {
  SearchManager manager;
  RecordingMessageSink quiet;
  for (const char* mac : {"00-00-00-00-00-01", "00-00-00-00-00-02", "00-00-00-00-00-03"}) {
    ASSERT_TRUE(addManagedDevice(manager, mac, "198.18.0.1", {3, "Depot"}, quiet));
  }
  const std::vector<std::string> selected = {"00-00-00-00-00-03", "00-00-00-00-00-01"};
  std::vector<std::string> viewUpdates;
  const auto updateView = [&](const std::string& mac, int id) { viewUpdates.push_back(mac + "=" + std::to_string(id)); };
  // Each lookup takes the manager's lock for just that read.
  const auto groupOf = [&](const char* mac) {
    std::lock_guard hold(manager);
    return manager.find(mac, DeviceTableId::directed)->groupId;
  };

  RecordingMessageSink noSelection{true};
  EXPECT_FALSE(changeGroupOfDevices(manager, {}, group(9, -1, "Line"), noSelection, updateView));
  EXPECT_EQ(noSelection.warnings, std::vector<std::string>{"Please select device!"});

  RecordingMessageSink yes{true};
  // Without a target group the call fails before asking anything.
  EXPECT_FALSE(changeGroupOfDevices(manager, selected, std::nullopt, yes, updateView));
  EXPECT_TRUE(yes.questions.empty());

  RecordingMessageSink no{false};
  // A refused confirmation leaves every device in group 3.
  EXPECT_FALSE(changeGroupOfDevices(manager, selected, group(9, -1, "Line"), no, updateView));
  EXPECT_EQ(no.questions, std::vector<std::string>{"Are you sure change group?"});
  EXPECT_EQ(groupOf("00-00-00-00-00-01"), 3);

  EXPECT_TRUE(changeGroupOfDevices(manager, selected, group(9, -1, "Line"), yes, updateView));
  EXPECT_EQ(groupOf("00-00-00-00-00-01"), 9);
  EXPECT_EQ(groupOf("00-00-00-00-00-02"), 3);
  EXPECT_EQ(groupOf("00-00-00-00-00-03"), 9);
  // Only the selected devices are updated, and the view callback runs in selection order, 03
  // before 01.
  EXPECT_EQ(viewUpdates, (std::vector<std::string>{"00-00-00-00-00-03=9", "00-00-00-00-00-01=9"}));
  // Taken only after the last groupOf call, which locks the manager itself.
  std::lock_guard hold(manager);
  // Only the id changes; groupName keeps the old "Depot".
  EXPECT_EQ(manager.find("00-00-00-00-00-01", DeviceTableId::directed)->groupName, "Depot");
}

}  // namespace
