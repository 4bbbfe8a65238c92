/*
 * Checks MainWindowRules::apply, which turns a MainWindowState and the previous pass's
 * CommandEnabling into the next CommandEnabling. The state holds the management switch, the
 * search-only flag, the row count and the selected rows. Some rules only disable a command or only
 * run in certain cases, so a command's result can depend on what it was before, and each case
 * states the enabling it starts from. A parameterised suite compares the ten selection-dependent
 * commands as a +/- string. Three plain tests cover the management options, Refresh All and a
 * chain of passes where each result feeds the next call.
 */
#include "app/MainWindowRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The cases below treat the first field as whether the row still has a record (kGone has none) and
// the second as the row's state: 1 logged in, 0 locked, 2 refused.
constexpr SelectedRowState kLoggedIn{true, 1};
constexpr SelectedRowState kLocked{true, 0};
constexpr SelectedRowState kRefused{true, 2};
constexpr SelectedRowState kGone{false, 0};

// Relies on CommandEnabling's member defaults being enabled, as the management test's last check
// shows with optZiv.
CommandEnabling allEnabled() { return {}; }

// Clears the fifteen flags the tests read, so a case starting here shows which commands apply
// turns on rather than keeps.
CommandEnabling allDisabled() {
  CommandEnabling commands;
  commands.optUtility = commands.optZiv = commands.optAdvanced = commands.management = false;
  commands.refreshAll = commands.upgrade = commands.assignIP = commands.locate = false;
  commands.web = commands.telnet = commands.refresh = false;
  commands.importConfig = commands.exportConfig = commands.configMenus = false;
  commands.unlock = false;
  return commands;
}

// The selection-dependent commands, as "upgrade assignIP locate web telnet
// refresh import export config unlock" with + or -.
std::string selectionCommands(const CommandEnabling& c) {
  std::string text;
  // Each command always takes the same position, so a case with only unlock on reads "---------+".
  const auto mark = [&](bool enabled) { text += enabled ? '+' : '-'; };
  mark(c.upgrade); mark(c.assignIP); mark(c.locate); mark(c.web); mark(c.telnet);
  mark(c.refresh); mark(c.importConfig); mark(c.exportConfig); mark(c.configMenus);
  mark(c.unlock);
  return text;
}

// name becomes the test name through the generator at the end of INSTANTIATE_TEST_SUITE_P, so it
// must be unique and use only letters, digits and underscores, as GoogleTest requires.
struct SelectionCase {
  const char* name;
  std::vector<SelectedRowState> selected;
  bool searchOnly;
  CommandEnabling previous;
  //                    upgrade assignIP locate web telnet refresh import export config unlock
  const char* expected;
};

class SelectionRules : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(SelectionRules, EnableTheSelectionCommands) {
  const SelectionCase& c = GetParam();
  MainWindowState state;
  state.managementEnabled = true;
  state.searchOnly = c.searchOnly;
  // Management stays enabled and rows exist, so only the selection and the search-only flag vary
  // between cases.
  state.rowCount = 5;
  state.selected = c.selected;
  EXPECT_EQ(selectionCommands(MainWindowRules::apply(state, c.previous)), c.expected);
}

// One locked or refused row keeps web, telnet and refresh on and offers unlock ("---+++---+").
// With several rows, unlock follows the first row only: it is on for {kLocked, kLoggedIn} but off
// for {kLoggedIn, kLocked}. A gone row leaves upgrade to config as the previous pass had them,
// while web, telnet and refresh come out on either way.
INSTANTIATE_TEST_SUITE_P(
    MainWindowRulesTest, SelectionRules,
    ::testing::Values(
        SelectionCase{"NoSelectionDisablesAll", {}, false, allEnabled(), "----------"},
        SelectionCase{"OneLoggedIn", {kLoggedIn}, false, allDisabled(), "+++++++++-"},
        SelectionCase{"OneLocked", {kLocked}, false, allEnabled(), "---+++---+"},
        SelectionCase{"OneRefusedStillUnlockable", {kRefused}, false, allEnabled(), "---+++---+"},
        SelectionCase{"SearchOnlyKeepsUnlockOff", {kLocked}, true, allEnabled(), "---+++----"},
        // Without a record, rule 5 does not run: the device commands keep
        // whatever the last pass gave them.
        SelectionCase{"OneGoneKeepsDeviceCommandsEnabled", {kGone}, false, allEnabled(), "+++++++++-"},
        SelectionCase{"OneGoneKeepsDeviceCommandsDisabled", {kGone}, false, allDisabled(), "---+++----"},
        SelectionCase{"LoggedInAndLocked", {kLoggedIn, kLocked}, false, allEnabled(), "--------+-"},
        SelectionCase{"LockedFirstOffersUnlock", {kLocked, kLoggedIn}, false, allEnabled(), "--------++"},
        SelectionCase{"BothLoggedIn", {kLoggedIn, kLoggedIn}, false, allDisabled(), "++-----+--"},
        // Rule 6 leaves both Config menus alone.
        SelectionCase{"ManyKeepConfigMenus", {kLoggedIn, kLoggedIn}, false, allEnabled(), "++-----++-"},
        SelectionCase{"ManyWithGoneRow", {kLoggedIn, kGone}, false, allEnabled(), "--------+-"}),
    [](const auto& info) { return std::string(info.param.name); });

// With management off, the four option commands go off while the selection commands come out as
// for any single logged-in row.
TEST(MainWindowRulesTest, ManagementDisabledTurnsOffTheOptionsOnly) {
  MainWindowState state;
  state.managementEnabled = false;
  state.rowCount = 1;
  state.selected = {kLoggedIn};
  const CommandEnabling result = MainWindowRules::apply(state, allEnabled());
  EXPECT_FALSE(result.optUtility);
  EXPECT_FALSE(result.optZiv);
  EXPECT_FALSE(result.optAdvanced);
  EXPECT_FALSE(result.management);
  EXPECT_EQ(selectionCommands(result), "+++++++++-");

  // Enabled management does not turn them back on: the rule only disables.
  state.managementEnabled = true;
  EXPECT_FALSE(MainWindowRules::apply(state, result).optZiv);
  EXPECT_TRUE(MainWindowRules::apply(state, allEnabled()).optZiv);
}

// Refresh All comes from rowCount alone. 0 turns it off from all enabled, and 1 turns it on from
// all disabled, with nothing selected in either pass.
TEST(MainWindowRulesTest, RefreshAllFollowsTheRowCountEvenWithoutSelection) {
  MainWindowState state;
  state.managementEnabled = true;
  state.rowCount = 0;
  EXPECT_FALSE(MainWindowRules::apply(state, allEnabled()).refreshAll);
  state.rowCount = 1;
  EXPECT_TRUE(MainWindowRules::apply(state, allDisabled()).refreshAll);
}

// Each result becomes the next call's previous. The second pass keeps the config menu on only
// because the first single-row pass enabled it, matching ManyKeepConfigMenus. The empty selection
// at the end turns all ten off whatever came before.
TEST(MainWindowRulesTest, SelectionChangesCarryStateFromPassToPass) {
  MainWindowState state;
  state.managementEnabled = true;
  state.rowCount = 3;
  CommandEnabling commands = allEnabled();

  state.selected = {kLoggedIn};
  commands = MainWindowRules::apply(state, commands);
  state.selected = {kLoggedIn, kLoggedIn};
  commands = MainWindowRules::apply(state, commands);
  EXPECT_EQ(selectionCommands(commands), "++-----++-");

  state.selected = {kLocked, kLoggedIn};
  commands = MainWindowRules::apply(state, commands);
  EXPECT_EQ(selectionCommands(commands), "--------++");

  state.selected = {};
  commands = MainWindowRules::apply(state, commands);
  EXPECT_EQ(selectionCommands(commands), "----------");
}

}  // namespace
