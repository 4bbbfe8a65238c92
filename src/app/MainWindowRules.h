#pragma once

// The main window's enabling rules and unlock rule, run whenever the window
// is idle. Each rule touches only the commands it names, so a command a rule
// leaves alone keeps the state an earlier run gave it: the result depends on
// the previous states as well as on the selection.

#include <cstddef>
#include <cstdint>
#include <vector>

// One selected row of the device list.
struct SelectedRowState {
  bool hasDevice = false;
  std::uint8_t loginState = 0;  // 1 = logged in
};

struct MainWindowState {
  bool managementEnabled = false;
  bool searchOnly = false;
  std::size_t rowCount = 0;
  std::vector<SelectedRowState> selected;  // in list order
};

// Enabled state of every command group; each group covers the tool bar
// button, the Function menu item and the pop-up menu item of its command.
struct CommandEnabling {
  bool optUtility = true;
  bool optZiv = true;
  bool optAdvanced = true;
  bool management = true;
  bool refreshAll = true;
  bool upgrade = true;
  bool assignIP = true;
  bool locate = true;
  bool web = true;
  bool telnet = true;
  bool refresh = true;
  bool importConfig = true;
  bool exportConfig = true;
  bool configMenus = true;  // "&Config" in the Function menu and in the pop-up menu
  bool unlock = true;

  bool operator==(const CommandEnabling&) const = default;
};

class MainWindowRules {
 public:
  // The enabling rules applied to `previous` (everything but Unlock).
  static CommandEnabling enablingRules(const MainWindowState& state, CommandEnabling previous);

  // Unlock is enabled exactly when a row is selected, the first selected
  // row's device is not logged in, and the utility is not in search-only mode.
  static bool unlockEnabled(const MainWindowState& state);

  // Both, as one idle pass does them.
  static CommandEnabling apply(const MainWindowState& state, CommandEnabling previous);
};
