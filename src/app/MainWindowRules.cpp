/*
 * Works out the command enabling of one idle pass from the selection. enablingRules starts from
 * the previous pass's states and overwrites only the groups its case touches; apply then sets
 * Unlock from unlockEnabled. With nothing selected, every device command is off. With one row
 * selected, Refresh, Web and Telnet are on, and the device commands follow that row's login state,
 * but only when the row has a record. With several, Upgrade, Assign IP and Export need every
 * selected row logged in.
 */
#include "app/MainWindowRules.h"

#include <algorithm>

namespace {

constexpr std::uint8_t kLoggedIn = 1;

void setDeviceCommands(CommandEnabling& commands, bool enabled) {
  commands.upgrade = enabled;
  commands.assignIP = enabled;
  commands.locate = enabled;
  commands.importConfig = enabled;
  commands.exportConfig = enabled;
  commands.configMenus = enabled;
}

}  // namespace

CommandEnabling MainWindowRules::enablingRules(const MainWindowState& state,
                                               CommandEnabling previous) {
  // Starting from the previous states means groups that no case sets keep what earlier passes gave
  // them. The four option and management groups are such groups whenever management is enabled.
  CommandEnabling commands = previous;

  if (!state.managementEnabled) {
    commands.optUtility = false;
    commands.optZiv = false;
    commands.optAdvanced = false;
    commands.management = false;
  }

  commands.refreshAll = state.rowCount >= 1;

  const std::size_t selectedCount = state.selected.size();
  if (selectedCount == 0) {
    setDeviceCommands(commands, false);
    commands.web = false;
    commands.telnet = false;
    commands.refresh = false;
    return commands;
  }

  if (selectedCount == 1) {
    commands.refresh = true;
    commands.web = true;
    commands.telnet = true;
    const SelectedRowState& row = state.selected.front();
    // A single selected row without a record leaves the six device groups as the previous pass
    // left them.
    if (row.hasDevice) setDeviceCommands(commands, row.loginState == kLoggedIn);
    return commands;
  }

  commands.refresh = false;
  commands.locate = false;
  // A row whose record has gone counts as not logged in.
  const bool allLoggedIn = std::all_of(
      state.selected.begin(), state.selected.end(),
      [](const SelectedRowState& row) { return row.hasDevice && row.loginState == kLoggedIn; });
  commands.upgrade = allLoggedIn;
  commands.assignIP = allLoggedIn;
  commands.exportConfig = allLoggedIn;
  commands.importConfig = false;
  commands.web = false;
  commands.telnet = false;
  return commands;
}

bool MainWindowRules::unlockEnabled(const MainWindowState& state) {
  if (state.selected.empty() || state.searchOnly) return false;
  const SelectedRowState& first = state.selected.front();
  return first.hasDevice && first.loginState != kLoggedIn;
}

CommandEnabling MainWindowRules::apply(const MainWindowState& state, CommandEnabling previous) {
  CommandEnabling commands = enablingRules(state, previous);
  commands.unlock = unlockEnabled(state);
  return commands;
}
