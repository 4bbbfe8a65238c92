/*
 * Builds the main window's command set: one helper makes each QAction with its caption, object
 * name and matching status and tool tips, and parents it to `owner`, so Qt deletes every action
 * with that object. The constructor then sets up the check states: the two Search Ex kinds share
 * an exclusive group with the single-address kind checked, HTTP and HTTPS become checkable with
 * HTTP checked, and Watch network becomes a toggle. Two actions also get the platform's standard
 * keys.
 */
#include "gui/app/AppActions.h"

#include <QActionGroup>

namespace {
// The status tip is the hint when one is given, else the caption without its mnemonic ampersand,
// so "E&xit" becomes "Exit". The tool tip copies the status tip, so the two always read the same.
QAction* makeAction(QObject* owner, const char* name, const QString& caption, const QString& hint = {}) {
  auto* action = new QAction(caption, owner);
  action->setObjectName(name);
  action->setStatusTip(hint.isEmpty() ? QString(caption).remove('&') : hint);
  action->setToolTip(action->statusTip());
  return action;
}
}  // namespace

// The struct holds plain pointers only; the actions belong to `owner` and live as long as it does.
AppActions::AppActions(QObject* owner)
    : SearchAction(makeAction(owner, "SearchAction", "&Search", "Search ZIV devices on every network")),
      SearchExAction(makeAction(owner, "SearchExAction", "Searc&h Ex", "Search by IP address or range")),
      SearchIPAction(makeAction(owner, "SearchIPAction", "Search IP")),
      SearchRangeAction(makeAction(owner, "SearchRangeAction", "Search Range")),
      LocateAction(makeAction(owner, "LocateAction", "&Locate", "Make the selected device signal its position")),
      WebAction(makeAction(owner, "WebAction", "HTTP", "Open the device's web page")),
      HttpsAction(makeAction(owner, "HttpsAction", "HTTPS", "Open the device's web page over HTTPS")),
      TelnetAction(makeAction(owner, "TelnetAction", "&Telnet", "Open a Telnet session to the device")),
      AssignIPAction(makeAction(owner, "AssignIPAction", "Assig&n IP", "Assign IP settings")),
      UnLockAction(makeAction(owner, "UnLockAction", "&Unlock", "Log in to the selected devices")),
      UpgradeAction(makeAction(owner, "UpgradeAction", "Up&grade", "Upgrade the firmware of the selected devices")),
      RefreshAction(makeAction(owner, "RefreshAction", "&Refresh", "Read the selected device's information again")),
      RefreshAllAction(makeAction(owner, "RefreshAllAction", "Refresh &All", "Read every device's information again")),
      WatchNetworkAction(makeAction(owner, "WatchNetworkAction", "Watch net&work",
                                    "Keep searching in the background: new devices are added, silent ones greyed")),
      ConfigFileExportAction(makeAction(owner, "ConfigFileExportAction", "&Export", "Export configuration files")),
      ConfigFileImportAction(makeAction(owner, "ConfigFileImportAction", "&Import", "Import a configuration file")),
      ManagementTool(makeAction(owner, "ManagementTool", "&Management")),
      SelectAllAction(makeAction(owner, "SelectAllAction", "Select All")),
      ExitAction(makeAction(owner, "ExitAction", "E&xit")),
      optUtility(makeAction(owner, "optUtility", "Utility Login Options...")),
      optZiv(makeAction(owner, "optZiv", "ZIV Login Options...")),
      optAdvanced(makeAction(owner, "optAdvanced", "Advanced Options...")),
      optCustomList(makeAction(owner, "optCustomList", "Customize List View...")),
      AboutAction(makeAction(owner, "AboutAction", "About...")) {
  // Search Ex searches one address or a range, whichever is checked.
  auto* searchKind = new QActionGroup(owner);
  // A QActionGroup is exclusive by default, so checking one of the two kinds unchecks the other.
  for (QAction* action : {SearchIPAction, SearchRangeAction}) {
    action->setCheckable(true);
    searchKind->addAction(action);
  }
  // One kind is checked from the start, so Search Ex always has a kind to use.
  SearchIPAction->setChecked(true);
  // HTTP and HTTPS are checkable but not grouped here, so checking one does not uncheck the other.
  for (QAction* action : {WebAction, HttpsAction}) action->setCheckable(true);
  WebAction->setChecked(true);
  WatchNetworkAction->setCheckable(true);
  // Standard key sequences resolve to the platform's usual keys for select all and refresh.
  SelectAllAction->setShortcut(QKeySequence::SelectAll);
  RefreshAction->setShortcut(QKeySequence::Refresh);
}
