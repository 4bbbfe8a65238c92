/*
 * Exercises the management dialogs on an offscreen display against a fixture database: the group
 * tree model, the group chooser, the policy and auto refresh forms, "Add device", "Property
 * Options" and Add Group's input box. ManagementDialogsTest seeds three groups and loads
 * properties and groups into `database`. Each dialog reads from `database` when built or shown,
 * and the tests then press its buttons and check both the widgets and the stored rows through
 * `scalar`. `answering` stands in for the group chooser so no modal window opens. Where a real
 * modal window is wanted, a zero timer answers whatever `activeModalWidget()` returns inside that
 * window's own loop. Every refusal is read back from a RecordingMessageSink.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <optional>
#include <string>
#include <vector>

#include "discovery/SearchManager.h"
#include "gui/IpAddressEdit.h"
#include "gui/management/CheckedList.h"
#include "gui/management/GroupNameInputBox.h"
#include "gui/management/GroupTreeModel.h"
#include "gui/management/TGroupSelectForm.h"
#include "gui/management/TManageDeviceAddForm.h"
#include "gui/management/TPropertySetupFrom.h"
#include "gui/management/TautoRefreshForm.h"
#include "gui/management/TpolicyForm.h"
#include "management/AddGroupController.h"
#include "support/RecordingMessageSink.h"
#include "unit/ManagementDatabaseFixture.h"

namespace {

using testing_support::RecordingMessageSink;
using Strings = std::vector<std::string>;

// The texts of a list's rows, columns joined by "|", check boxes as [x] or [ ].
Strings rowsOf(const QTreeWidget& list) {
  Strings rows;
  for (int row = 0; row < list.topLevelItemCount(); ++row) {
    const QTreeWidgetItem* item = list.topLevelItem(row);
    std::string text = item->checkState(0) == Qt::Checked ? "[x]" : "[ ]";
    for (int column = 0; column < list.columnCount(); ++column) text += "|" + item->text(column).toStdString();
    rows.push_back(text);
  }
  return rows;
}

QStringList headersOf(const QTreeWidget& list) {
  QStringList headers;
  for (int column = 0; column < list.columnCount(); ++column) headers << list.headerItem()->text(column);
  return headers;
}

// Making a row current is what the dialogs react to by filling their fields, as 844–847 show.
void selectListRow(QTreeWidget& list, int row) { list.setCurrentItem(list.topLevelItem(row)); }

// Groups 1 "Plant" and 5 "Depot" under the top entry, 2 "Line" under Plant.
class ManagementDialogsTest : public ManagementDatabaseFixture {
 protected:
  // group_level is 1 for the two top groups and 2 for Line. Properties and groups are loaded after
  // the insert, so `database` holds them before any dialog is built.
  void SetUp() override {
    ManagementDatabaseFixture::SetUp();
    sql("insert into deviceGroup(group_id, group_name, group_parent, group_level) values"
        " (1, 'Plant', -1, 1), (2, 'Line', 1, 2), (5, 'Depot', -1, 1);");
    ASSERT_TRUE(database.loadProperties());
    ASSERT_TRUE(database.loadGroups());
  }

  // Dereferences the lookup, so `id` must be one of the seeded groups.
  deviceGroupModel stored(int id) { return *database.group(id); }

  // A chooser that answers as the user would have in the group dialog.
  GroupChooser answering(std::optional<int> groupId) {
    return [this, groupId]() -> std::optional<deviceGroupModel> {
      ++chooserOpened;
      if (!groupId) return std::nullopt;
      return stored(*groupId);
    };
  }

  RecordingMessageSink messages;
  int chooserOpened = 0;
};

// --- The group tree model ---

TEST(GroupTreeModelTest, ShowsTheFixedEntriesAndNestsTheGroupsUnderTheirParents) {
  auto group = [](int id, int parent, const char* name) {
    deviceGroupModel model;
    model.group_id = id;
    model.group_parent = parent;
    model.group_name = name;
    return model;
  };
  GroupTreeModel model;
  // Fatal mode aborts the test on any breach of the item model contract during the calls below.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  ASSERT_EQ(model.rowCount(), 1);
  // Even with no groups loaded, the top entry holds Uncategorized.
  EXPECT_EQ(model.rowCount(model.index(0, 0)), 1) << "an empty database still shows Uncategorized";

  model.setTree(GroupTree::build(
      {{1, group(1, -1, "Plant")}, {2, group(2, 1, "Line")}, {3, group(3, 2, "Press")}, {5, group(5, -1, "Depot")}}));

  const QModelIndex top = model.index(0, 0);
  EXPECT_EQ(model.data(top).toString(), "Device Group");
  EXPECT_EQ(model.data(top, GroupTreeModel::GroupIdRole).toInt(), -1);
  EXPECT_FALSE(model.parent(top).isValid());
  ASSERT_EQ(model.rowCount(top), 3);

  struct Case {
    std::vector<int> path;  // rows from the top node down
    const char* name;
    int id;
    int children;
  };
  const std::vector<Case> cases = {
      {{0}, "Uncategorized", -2, 0}, {{1}, "Plant", 1, 1},  {{1, 0}, "Line", 2, 1},
      {{1, 0, 0}, "Press", 3, 0},    {{2}, "Depot", 5, 0},
  };
  for (const Case& entry : cases) {
    QModelIndex index = top;
    QModelIndex parent;
    // `parent` stays one step behind `index`, so it ends as the expected parent of the last row
    // walked.
    for (int row : entry.path) {
      parent = index;
      index = model.index(row, 0, index);
    }
    ASSERT_TRUE(index.isValid()) << entry.name;
    EXPECT_EQ(model.data(index).toString(), entry.name);
    EXPECT_EQ(model.data(index, GroupTreeModel::GroupIdRole).toInt(), entry.id) << entry.name;
    EXPECT_EQ(model.rowCount(index), entry.children) << entry.name;
    EXPECT_EQ(model.indexOfGroup(entry.id), index) << entry.name;
    EXPECT_EQ(model.groupAt(index)->group_id, entry.id) << entry.name;
    EXPECT_EQ(model.parent(index), parent) << entry.name;
    EXPECT_FALSE(model.data(index, Qt::DecorationRole).value<QIcon>().isNull()) << entry.name;
  }
  EXPECT_EQ(model.parent(model.indexOfGroup(3)), model.indexOfGroup(2));
  EXPECT_EQ(model.parent(model.indexOfGroup(2)), model.indexOfGroup(1));
  // An unknown id gives an invalid index, an invalid index gives no group, and a row past the last
  // child is invalid.
  EXPECT_FALSE(model.indexOfGroup(77).isValid());
  EXPECT_EQ(model.groupAt(QModelIndex()), nullptr);
  EXPECT_FALSE(model.index(3, 0, top).isValid());
}

TEST(GroupTreeModelTest, TheFolderIconHasAPictureWithOrWithoutATheme) {
  const QString theme = QIcon::themeName();
  // Tried with a theme that does not exist and with the current theme. The current theme is
  // restored afterwards, since QIcon's theme name is global.
  for (const QString& name : {QString("no-such-theme-here"), theme}) {
    QIcon::setThemeName(name);
    EXPECT_FALSE(GroupTreeModel::folderIcon().pixmap(16, 16).isNull()) << name.toStdString();
  }
  QIcon::setThemeName(theme);
}

// --- "Select a category folder" ---

TEST_F(ManagementDialogsTest, GroupChooserWarnsOnTheFixedEntriesAndChoosesAUserGroup) {
  struct Case {
    int select;
    QString path;
    bool chosen;
    Strings warnings;
  };
  // The two fixed entries, −1 and −2, are refused with a warning and keep the dialog open. Any
  // user group closes it chosen.
  const std::vector<Case> cases = {
      {-1, "Device Group", false, {"Please select a group."}},
      {-2, "Uncategorized", false, {"Please select a group."}},
      {2, "Line", true, {}},
  };
  for (const Case& entry : cases) {
    RecordingMessageSink said;
    TGroupSelectForm form(database, said);
    form.show();
    EXPECT_EQ(form.windowTitle(), "Select a category folder");
    EXPECT_EQ(form.pathNAme->text(), "Device Group") << "opens on the top entry";
    EXPECT_TRUE(form.pathNAme->isReadOnly());
    // Moving the current index updates the read-only path field.
    form.TreeViewGroupSel->setCurrentIndex(form.groupModel->indexOfGroup(entry.select));
    EXPECT_EQ(form.pathNAme->text(), entry.path);
    form.btnOk->click();
    EXPECT_EQ(said.warnings, entry.warnings) << entry.select;
    EXPECT_EQ(form.isVisible(), !entry.chosen) << entry.select;
    EXPECT_EQ(form.chosen(), entry.chosen) << entry.select;
    EXPECT_EQ(form.chosenGroup().has_value(), entry.chosen);
    if (entry.chosen) {
      EXPECT_EQ(form.chosenGroup()->group_name, "Line");
    }
  }
}

TEST_F(ManagementDialogsTest, GroupChooserCancelChoosesNothing) {
  TGroupSelectForm form(database, messages);
  form.show();
  form.selectGroup(1);
  // Cancel discards a group already selected, with no message.
  form.btnCancel->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(form.chosen());
  EXPECT_EQ(form.chosenGroup(), std::nullopt);
  EXPECT_TRUE(messages.all.empty());
}

// --- "Policy" ---

class PolicyFormTest : public ManagementDialogsTest {
 protected:
  void SetUp() override {
    ManagementDialogsTest::SetUp();
    // Ids 2 and 4 appear as rows 1 and 2, so rows are numbered by position, not by stored id.
    sql("insert into policy_ip(policy_ip_id, start_ip, end_ip, group_id, policy_enable) values"
        " (2, '10.0.1.1', '10.0.1.9', 1, 1), (4, '10.0.0.1', '10.0.0.9', 5, 0);"
        "insert into policy_str(policy_str_id, policy_string, group_id, policy_enable) values (3, 'GATE', 2, 1);");
    // Set after the form was built but before show(). The unchecked switch at 769 shows the form
    // reads it when shown.
    database.setBoolProperty("ENABLE_POLICY2", false);
    form.show();
  }

  // Constructed with the fixture, before SetUp's inserts. The rows checked at 774 therefore come
  // from loading at show().
  TpolicyForm form{database, messages};
};

TEST_F(PolicyFormTest, OpensWithTheSwitchesAndBothLists) {
  EXPECT_EQ(form.windowTitle(), "Policy");
  EXPECT_EQ(form.pages->tabText(0), "IP Address");
  EXPECT_EQ(form.pages->tabText(1), "Device Name");
  EXPECT_EQ(form.enablePolicy1Check->text(), "Enable IP address-based categorizing");
  EXPECT_EQ(form.enablePolicy2Check->text(), "Enable device info-based categorizing");
  EXPECT_TRUE(form.enablePolicy1Check->isChecked());
  EXPECT_FALSE(form.enablePolicy2Check->isChecked());
  EXPECT_EQ(form.ipStart->text(), "0.0.0.0");
  EXPECT_EQ(form.ipEnd->text(), "0.0.0.0");
  EXPECT_EQ(headersOf(*form.policy1Grid), (QStringList{"Enable", "Start IP", "Enad IP", "Group name"}));
  EXPECT_EQ(headersOf(*form.policy2Grid), (QStringList{"Enable", "Group name", "Filter String"}));
  EXPECT_EQ(rowsOf(*form.policy1Grid), (Strings{"[x]|1|10.0.1.1|10.0.1.9|Plant", "[ ]|2|10.0.0.1|10.0.0.9|Depot"}));
  EXPECT_EQ(rowsOf(*form.policy2Grid), (Strings{"[x]|1|Line|GATE"}));
  EXPECT_TRUE(form.policy1group->isReadOnly());
  EXPECT_TRUE(form.policy2group->isReadOnly());
}

TEST_F(PolicyFormTest, AddressAddNeedsAGroupThenAUsableRangeAndFocusesTheBadEnd) {
  struct Case {
    std::optional<int> group;
    const char* start;
    const char* end;
    Strings warnings;
    const char* focused;  // object name, "" for no check
    std::size_t rows;
  };
  // The checks run in a set order: group first, then start above end, then each end's host part.
  // Only the last case adds a row.
  const std::vector<Case> cases = {
      {std::nullopt, "10.0.2.1", "10.0.2.9", {"Please select a group."}, "", 2},
      {5, "10.0.2.9", "10.0.2.1", {"IP range is incorrect."}, "", 2},
      {5, "10.0.2.0", "10.0.2.9", {"IP is invalid."}, "ipStart", 2},
      {5, "10.0.2.1", "10.0.2.255", {"IP is invalid."}, "ipEnd", 2},
      {5, "10.0.2.1", "10.0.2.9", {}, "", 3},
  };
  for (const Case& entry : cases) {
    RecordingMessageSink said;
    TpolicyForm dialog(database, said);
    dialog.chooseGroup = answering(entry.group);
    dialog.show();
    // Makes the dialog the active window, so moving the focus to a bad end takes effect and
    // focusWidget() can report it.
    QApplication::setActiveWindow(&dialog);
    // Browsing happens only when a group is given. The nullopt case leaves the group field empty.
    if (entry.group) dialog.btnBrowse1->click();
    dialog.ipStart->setText(entry.start);
    dialog.ipEnd->setText(entry.end);
    dialog.btnAdd1->click();
    EXPECT_EQ(said.warnings, entry.warnings) << entry.start << "-" << entry.end;
    if (*entry.focused != '\0') {
      ASSERT_NE(dialog.focusWidget(), nullptr);
      EXPECT_EQ(dialog.focusWidget()->objectName(), entry.focused);
    }
    EXPECT_EQ(static_cast<std::size_t>(dialog.policy1Grid->topLevelItemCount()), entry.rows) << entry.start;
  }
  // Only the last case stored a policy, and its id is above the seeded 4.
  EXPECT_EQ(scalar("select start_ip || '-' || end_ip || ' ' || group_id as v from policy_ip where policy_ip_id > 4"),
            "10.0.2.1-10.0.2.9 5");
}

TEST_F(PolicyFormTest, NameAddNeedsAGroupThenAText) {
  form.pages->setCurrentIndex(1);
  form.filterString->setText("PUMP");
  form.btnAdd2->click();
  EXPECT_EQ(messages.warnings, Strings{"Please select a group."});

  form.chooseGroup = answering(5);
  // The group field is read-only, but a click on it opens the chooser like Browse.
  QTest::mouseClick(form.policy2group, Qt::LeftButton);
  EXPECT_EQ(chooserOpened, 1) << "a click in the group field browses";
  EXPECT_EQ(form.policy2group->text(), "Depot");
  form.filterString->clear();
  form.btnAdd2->click();
  EXPECT_EQ(messages.warnings, (Strings{"Please select a group.", "Please input string."}));

  form.filterString->setText("PUMP");
  form.btnAdd2->click();
  // Still two warnings, so the third Add passed and stored the row.
  EXPECT_EQ(messages.warnings.size(), 2u);
  EXPECT_EQ(rowsOf(*form.policy2Grid), (Strings{"[x]|1|Line|GATE", "[x]|2|Depot|PUMP"}));
}

TEST_F(PolicyFormTest, ASelectedRowFillsThePageAndDeleteWithNothingSelectedDoesNothing) {
  // With nothing selected, both Delete buttons do nothing and say nothing.
  form.btnDelete1->click();
  form.btnDelete2->click();
  EXPECT_EQ(form.policy1Grid->topLevelItemCount(), 2);
  EXPECT_EQ(form.policy2Grid->topLevelItemCount(), 1);
  EXPECT_TRUE(messages.all.empty());

  selectListRow(*form.policy1Grid, 1);
  EXPECT_EQ(form.ipStart->text(), "10.0.0.1");
  EXPECT_EQ(form.ipEnd->text(), "10.0.0.9");
  EXPECT_EQ(form.policy1group->text(), "Depot");

  form.btnDelete1->click();
  EXPECT_EQ(rowsOf(*form.policy1Grid), (Strings{"[x]|1|10.0.1.1|10.0.1.9|Plant"}));
  selectListRow(*form.policy1Grid, 0);
  form.btnDelete1->click();
  EXPECT_EQ(form.policy1Grid->topLevelItemCount(), 0);
  // Deleting the last row resets the page's fields to their empty defaults.
  EXPECT_EQ(form.ipStart->text(), "0.0.0.0");
  EXPECT_EQ(form.ipEnd->text(), "0.0.0.0");
  EXPECT_EQ(form.policy1group->text(), "");

  selectListRow(*form.policy2Grid, 0);
  EXPECT_EQ(form.filterString->text(), "GATE");
  EXPECT_EQ(form.policy2group->text(), "Line");
  form.btnDelete2->click();
  EXPECT_EQ(form.filterString->text(), "");
  EXPECT_EQ(form.policy2group->text(), "");
  // Both policy tables are empty, so each Delete removes its row from the database at once,
  // without OK.
  EXPECT_EQ(scalar("select (select count(*) from policy_ip) + (select count(*) from policy_str) as v"), "0");
}

TEST_F(PolicyFormTest, OkStoresTheSwitchesAndTheCheckBoxesCancelDoesNot) {
  form.policy1Grid->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
  form.enablePolicy2Check->setChecked(true);
  // Cancel stores neither the switch nor the changed check box. The same form is then shown again
  // and used.
  form.btnCancel->click();
  EXPECT_FALSE(database.getBoolProperty("ENABLE_POLICY2"));
  EXPECT_EQ(scalar("select policy_enable as v from policy_ip where policy_ip_id = 2"), "1");

  form.show();
  form.policy1Grid->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
  form.policy1Grid->topLevelItem(1)->setCheckState(0, Qt::Checked);
  form.policy2Grid->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
  form.enablePolicy1Check->setChecked(false);
  form.enablePolicy2Check->setChecked(true);
  form.btnOk->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(database.getBoolProperty("ENABLE_POLICY1"));
  EXPECT_TRUE(database.getBoolProperty("ENABLE_POLICY2"));
  // Ordered by id, so the result is deterministic: "2:0,4:1".
  EXPECT_EQ(scalar("select group_concat(policy_ip_id || ':' || policy_enable) as v from"
                   " (select * from policy_ip order by policy_ip_id)"),
            "2:0,4:1");
  EXPECT_EQ(scalar("select policy_enable as v from policy_str"), "0");
}

TEST_F(PolicyFormTest, BrowseOpensTheGroupChooserOverTheDialog) {
  QString caption;
  // Fires inside the chooser's own exec() loop. The null guard leaves `caption` empty, so 900
  // fails instead of crashing when no chooser opened.
  QTimer::singleShot(0, [&caption] {
    auto* chooser = qobject_cast<TGroupSelectForm*>(QApplication::activeModalWidget());
    if (chooser == nullptr) return;
    caption = chooser->windowTitle();
    chooser->selectGroup(2);
    chooser->btnOk->click();
  });
  form.btnBrowse1->click();
  EXPECT_EQ(caption, "Select a category folder");
  EXPECT_EQ(form.policy1group->text(), "Line");
}

// --- "Add device" ---

TEST_F(ManagementDialogsTest, AddDeviceTakesOnlyAMacAddressAndAddsItUnderTheChosenGroup) {
  SearchManager manager;
  TManageDeviceAddForm form(manager, database, messages);
  form.show();
  EXPECT_EQ(form.windowTitle(), "Add device");
  EXPECT_EQ(form.ipAddress->text(), "0.0.0.0");
  EXPECT_TRUE(form.deviceGroup->isReadOnly());

  // Choosing Uncategorized leaves the group field empty, with no warning.
  form.chooseGroup = [] { return std::optional(GroupTree::uncategorizedEntry()); };
  form.btnBrowse->click();
  EXPECT_EQ(form.deviceGroup->text(), "") << "Uncategorized is no choice for a device";
  form.chooseGroup = answering(1);
  form.btnBrowse->click();
  EXPECT_EQ(form.deviceGroup->text(), "Plant");

  // An empty text, colon separators and no separators are each refused, and the dialog stays open.
  // Dash-separated hex is accepted.
  for (const char* refused : {"", "00:1c:5a:00:00:01", "001C5A000001"}) {
    form.macAddress->setText(refused);
    form.btnOk->click();
    EXPECT_EQ(messages.last(), "Invaild mac address") << refused;
    EXPECT_TRUE(form.isVisible()) << refused;
  }
  form.macAddress->setText("00-1c-5a-00-00-01");
  form.ipAddress->setText("198.18.0.7");
  form.btnOk->click();
  EXPECT_FALSE(form.isVisible());

  std::lock_guard hold(manager);
  // Found under upper case although it was typed in lower case.
  const ZIVDevice* added = manager.find("00-1C-5A-00-00-01", DeviceTableId::directed);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->deviceIp, "198.18.0.7");
  EXPECT_EQ(added->groupId, 1);
  EXPECT_EQ(added->groupName, "Plant");
}

// --- "Auto Refresh" ---

class AutoRefreshFormTest : public ManagementDialogsTest {
 protected:
  void SetUp() override {
    ManagementDialogsTest::SetUp();
    // Ids 3 and 7, one enabled and one disabled, listed as rows 1 and 2.
    sql("insert into searchRange(range_id, start_ip, end_ip, range_enable) values"
        " (3, '198.18.1.1', '198.18.1.20', 1), (7, '198.18.0.1', '198.18.0.9', 0);");
    database.setProperty("INT_REFRESH_TIME", "30");
    form.show();
  }

  TautoRefreshForm form{database, messages};
};

TEST_F(AutoRefreshFormTest, ShowsTheStoredRangesAndSettings) {
  EXPECT_EQ(form.windowTitle(), "Auto Refresh");
  EXPECT_EQ(form.enableAutoReFlash->text(), "Enable auto refresh  ");
  EXPECT_TRUE(form.enableAutoReFlash->isChecked());
  EXPECT_EQ(form.autoRefreshTime->text(), "30");
  EXPECT_FALSE(form.enableSearchLan->isVisible());
  EXPECT_EQ(form.maintanceLabel->title(), "Input an IP range (class C)");
  EXPECT_TRUE(form.enableIpCheckBox->isChecked());
  EXPECT_EQ(headersOf(*form.searchRangeView), (QStringList{"Enable", "Start IP", "Enad IP"}));
  EXPECT_EQ(rowsOf(*form.searchRangeView), (Strings{"[x]|1|198.18.1.1|198.18.1.20", "[ ]|2|198.18.0.1|198.18.0.9"}));

  selectListRow(*form.searchRangeView, 1);
  EXPECT_EQ(form.ipStart->text(), "198.18.0.1");
  EXPECT_EQ(form.ipEnd->text(), "198.18.0.9");
  EXPECT_FALSE(form.enableIpCheckBox->isChecked());
}

TEST_F(AutoRefreshFormTest, SearchLanLeavesTheRangesDisabledAndEmpty) {
  form.hide();
  // Set while the form is hidden. The next show() reads it and empties and disables the range
  // list.
  database.setBoolProperty("SEARCH_LAN", true);
  form.show();
  EXPECT_FALSE(form.maintanceLabel->isEnabled());
  EXPECT_FALSE(form.searchRangeView->isEnabled());
  EXPECT_EQ(form.searchRangeView->topLevelItemCount(), 0);
}

TEST_F(AutoRefreshFormTest, AddChecksTheRangeAndSelectsTheFirstRowOfTheNewList) {
  form.ipStart->setText("198.18.2.9");
  form.ipEnd->setText("198.18.2.1");
  form.btnAdd->click();
  EXPECT_EQ(messages.warnings, Strings{"IP range is incorrect."});

  form.ipStart->setText("198.18.2.1");
  form.ipEnd->setText("198.18.2.9");
  form.enableIpCheckBox->setChecked(false);
  form.btnAdd->click();
  EXPECT_EQ(messages.warnings.size(), 1u);
  EXPECT_EQ(rowsOf(*form.searchRangeView),
            (Strings{"[x]|1|198.18.1.1|198.18.1.20", "[ ]|2|198.18.0.1|198.18.0.9", "[ ]|3|198.18.2.1|198.18.2.9"}));
  // After Add, the list is reloaded and row 0 is selected, so the fields show row 0's range.
  EXPECT_EQ(selectedRow(*form.searchRangeView), std::optional<std::size_t>(0));
  EXPECT_EQ(form.ipStart->text(), "198.18.1.1") << "the first row's range is shown";
}

TEST_F(AutoRefreshFormTest, DeleteWithNothingSelectedWarnsFromTheButtonAndThePopUp) {
  form.searchRangeView->clearSelection();
  form.btnDelete->click();
  // The pop-up's delete action makes the same selection check as the button.
  form.deleteItem->trigger();
  EXPECT_EQ(messages.warnings, (Strings{"Please select an item.", "Please select an item."}));
  EXPECT_EQ(form.deleteItem->text(), "delete");

  // One row goes through the action and the other through the button, which leaves the list empty.
  selectListRow(*form.searchRangeView, 0);
  form.deleteItem->trigger();
  selectListRow(*form.searchRangeView, 0);
  form.btnDelete->click();
  EXPECT_EQ(form.searchRangeView->topLevelItemCount(), 0);
  EXPECT_EQ(form.ipStart->text(), "0.0.0.0");
  EXPECT_EQ(form.ipEnd->text(), "0.0.0.0");
  EXPECT_TRUE(form.enableIpCheckBox->isChecked());
  EXPECT_EQ(scalar("select count(*) as v from searchRange"), "0");
}

TEST_F(AutoRefreshFormTest, OkRefusesAnIntervalBelowOneSecondAndOtherwiseStores) {
  // Zero, text that is not a number and a negative value are all refused, and nothing is stored.
  for (const char* refused : {"0", "abc", "-5"}) {
    form.autoRefreshTime->setText(refused);
    form.btnOk->click();
    EXPECT_EQ(messages.last(), "Refreash interval can't less than 1 Sec.") << refused;
    EXPECT_TRUE(form.isVisible()) << refused;
  }
  EXPECT_EQ(database.getProperty("INT_REFRESH_TIME"), "30");

  ASSERT_EQ(form.searchRangeView->topLevelItemCount(), 2);
  form.autoRefreshTime->setText("45");
  form.enableAutoReFlash->setChecked(false);
  form.searchRangeView->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
  form.searchRangeView->topLevelItem(1)->setCheckState(0, Qt::Checked);
  form.btnOk->click();
  EXPECT_FALSE(form.isVisible());
  // Closing with OK stores the switches and check boxes and empties the list.
  EXPECT_EQ(form.searchRangeView->topLevelItemCount(), 0) << "closing empties the list";
  EXPECT_EQ(database.getProperty("INT_REFRESH_TIME"), "45");
  EXPECT_FALSE(database.getBoolProperty("ENABLE_AUTO_REFRESH"));
  EXPECT_EQ(scalar("select group_concat(range_id || ':' || range_enable) as v from"
                   " (select * from searchRange order by range_id)"),
            "3:0,7:1");
}

// --- "Property Options" ---

TEST_F(ManagementDialogsTest, PropertyOptionsRefusesShortIntervalsOnTheirFields) {
  struct Case {
    const char* query;
    const char* search;
    const char* warning;  // "" when stored
    const char* focused;
  };
  // "1.5" is refused like "0", so only whole seconds are taken. The query field is checked before
  // the search field.
  const std::vector<Case> cases = {
      {"0", "0", "Query Info Interval can't less than 1 Sec.", "queryDeviceInfoTime"},
      {"x", "5", "Query Info Interval can't less than 1 Sec.", "queryDeviceInfoTime"},
      {"5", "0", "Search device interval can't less than 1 Sec.", "searchDeviceTime"},
      {"5", "1.5", "Search device interval can't less than 1 Sec.", "searchDeviceTime"},
      {"3", "12", "", ""},
  };
  for (const Case& entry : cases) {
    RecordingMessageSink said;
    TPropertySetupFrom form(database, said);
    form.show();
    QApplication::setActiveWindow(&form);
    EXPECT_EQ(form.windowTitle(), "Property Options");
    form.queryDeviceInfoTime->setText(entry.query);
    form.searchDeviceTime->setText(entry.search);
    form.btnOk->click();
    const bool stored = *entry.warning == '\0';
    EXPECT_EQ(said.warnings, stored ? Strings{} : Strings{entry.warning}) << entry.query << "/" << entry.search;
    EXPECT_EQ(form.isVisible(), !stored);
    if (!stored) {
      ASSERT_NE(form.focusWidget(), nullptr);
      EXPECT_EQ(form.focusWidget()->objectName(), entry.focused);
    }
  }
  // Holds the values from the only stored case, "3" and "12".
  EXPECT_EQ(database.getProperty("INT_QUERY_INFO_TIME"), "3");
  EXPECT_EQ(database.getProperty("INT_REFRESH_TIME"), "12");
}

TEST_F(ManagementDialogsTest, PropertyOptionsShowsAndStoresTheFourSwitches) {
  database.setBoolProperty("ENABLE_POLICY1", false);
  TPropertySetupFrom form(database, messages);
  form.show();
  // The fixture database's stored intervals.
  EXPECT_EQ(form.queryDeviceInfoTime->text(), "5");
  EXPECT_EQ(form.searchDeviceTime->text(), "10");
  struct Box {
    QCheckBox* box;
    const char* caption;
    const char* key;
    bool shown;
  };
  // ENABLE_POLICY1 was turned off at 1078, so that box is the only one shown unchecked.
  const std::vector<Box> boxes = {
      {form.enableAutoReFlash, "Enable auto refresh: ", "ENABLE_AUTO_REFRESH", true},
      {form.enablePolicy1Check, "Enable ip address policy:", "ENABLE_POLICY1", false},
      {form.enablePolicy2Check, "Enable device name policy:", "ENABLE_POLICY2", true},
      {form.sysLogCheck, "Enable syslog alarm:", "ENABLE_SYSTEM_ALERT", true},
  };
  for (const Box& entry : boxes) {
    EXPECT_EQ(entry.box->text(), entry.caption);
    EXPECT_EQ(entry.box->isChecked(), entry.shown) << entry.key;
    entry.box->setChecked(!entry.shown);
  }
  // Every box was flipped before Cancel, yet each stored value stays as shown.
  form.btnCancel->click();
  for (const Box& entry : boxes) EXPECT_EQ(database.getBoolProperty(entry.key), entry.shown) << entry.key;

  form.show();
  for (const Box& entry : boxes) entry.box->setChecked(!entry.shown);
  form.btnOk->click();
  for (const Box& entry : boxes) EXPECT_EQ(database.getBoolProperty(entry.key), !entry.shown) << entry.key;
}

// --- Add Group's input box ---

TEST_F(ManagementDialogsTest, AddGroupAsksWithItsInputBoxAndTakesEvenAnEmptyName) {
  struct Case {
    const char* typed;
    bool ok;
    std::string stored;
  };
  // Cancel stores nothing. An empty name is still stored, and the row reads " 1 2": an empty name,
  // parent 1 and level 2.
  for (const Case& entry : std::vector<Case>{{"Press", false, ""}, {"", true, " 1 2"}, {"Press", true, "Press 1 2"}}) {
    // Removes groups added by the previous case and reloads, so each case starts with only the
    // seeded groups.
    sql("delete from deviceGroup where group_id > 5;");
    ASSERT_TRUE(database.loadGroups());
    QString caption;
    QString prompt;
    // Answers the real input box from inside its modal loop, after reading the caption and prompt
    // it showed.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<GroupNameInputBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      caption = box->windowTitle();
      prompt = box->labelText();
      box->setTextValue(entry.typed);
      if (entry.ok) {
        box->accept();
      } else {
        box->reject();
      }
    });
    const GroupTree tree = GroupTree::build(database.groups());
    // The group is added under group 1. The lambda opens the real box, and the return value is
    // whether a name was accepted.
    EXPECT_EQ(addGroupWithName(database, tree, 1, [] { return GroupNameInputBox::ask(nullptr); }, messages),
              entry.ok);
    EXPECT_EQ(caption, "Input");
    EXPECT_EQ(prompt, "Please key in group name.");
    EXPECT_EQ(scalar("select group_name || ' ' || group_parent || ' ' || group_level as v from deviceGroup"
                     " where group_id > 5"),
              entry.stored);
  }
  EXPECT_TRUE(messages.all.empty());
}

}  // namespace
