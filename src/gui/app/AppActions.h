#pragma once

// The main window's commands: one QAction each, with the captions and object
// names the window's menus, tool bar and pop-up menu share.

#include <QAction>
#include <QObject>

struct AppActions {
  explicit AppActions(QObject* owner);

  QAction* SearchAction;
  QAction* SearchExAction;
  QAction* SearchIPAction;     // checked: Search Ex searches one address
  QAction* SearchRangeAction;  // checked: Search Ex searches a range
  QAction* LocateAction;
  QAction* WebAction;    // "HTTP"
  QAction* HttpsAction;  // "HTTPS"
  QAction* TelnetAction;
  QAction* AssignIPAction;
  QAction* UnLockAction;
  QAction* UpgradeAction;
  QAction* RefreshAction;
  QAction* RefreshAllAction;
  QAction* WatchNetworkAction;  // checked: the list follows the network in the background
  QAction* ConfigFileExportAction;
  QAction* ConfigFileImportAction;
  QAction* ManagementTool;
  QAction* SelectAllAction;
  QAction* ExitAction;
  QAction* optUtility;
  QAction* optZiv;
  QAction* optAdvanced;
  QAction* optCustomList;
  QAction* AboutAction;
};
