#pragma once

// The management console window: the group tree on the left, the managed
// devices of the selected group on the right, the alarm bar and the status
// bar below, menus, pop-up menus and a tool bar. It takes the main
// window's place while it is open; what it runs lives in
// ManagementConsoleController, which the window ticks on its timer.

#include <QMainWindow>
#include <functional>
#include <QPointer>

#include "management/ManagementConsoleController.h"

class ManageDeviceListModel;
class MessageSink;
class QAction;
class QDialog;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeView;
class GroupTreeModel;
class TautoRefreshForm;

namespace platform {
class DesktopOpener;
}

class TmanagemantFrom : public QMainWindow {
  Q_OBJECT

 public:
  // `mainWindow` is hidden while the console is open and takes its place
  // and size when it closes.
  TmanagemantFrom(ManagementSessionParts parts, platform::DesktopOpener& opener, QWidget* mainWindow,
                  QWidget* parent = nullptr);
  ~TmanagemantFrom() override;

  // Shows the window and returns once it has closed (Utility, Exit or its
  // close box); then exitFlag() tells whether the program ends.
  void runModal();
  bool exitFlag() const { return controller_.exitFlag(); }
  ManagementConsoleController& controller() { return controller_; }
  ManageDeviceListModel* deviceModel() const { return model_; }

  QToolBar* toolBar = nullptr;
  QTreeView* TreeViewGroup = nullptr;
  GroupTreeModel* groupModel = nullptr;
  QTableView* DeviceListView = nullptr;
  QWidget* AlertPanel = nullptr;
  QPushButton* clearAlertButton = nullptr;
  QPushButton* downloadLog = nullptr;
  QLabel* AlertSyslogPanel = nullptr;
  QLabel* manageStatusBar = nullptr;
  QTimer* autoRefreshTimer = nullptr;
  QMenu* devicePopupMenu = nullptr;
  QMenu* groupPopupMenu = nullptr;

  QAction* AddGroupAction = nullptr;
  QAction* DeleteGroupAction = nullptr;
  QAction* ExpandAllAction = nullptr;
  QAction* CollapseAllAction = nullptr;
  QAction* ChangeGroupAction = nullptr;
  QAction* AddDeviceAction = nullptr;
  QAction* DelDeviceAction = nullptr;
  QAction* AutoRefreshAction = nullptr;
  QAction* PolicyAction = nullptr;
  QAction* PropertyOptionsAction = nullptr;
  QAction* AboutAction = nullptr;
  QAction* UtilityAction = nullptr;
  QAction* ExitAction = nullptr;
  QAction* ClearAlarmAction = nullptr;
  QAction* OpenFolderAction = nullptr;
  QAction* ShowAlarmBarAction = nullptr;
  QAction* HideAlarmBarAction = nullptr;

  // The selected rows, ascending.
  std::vector<int> selectedRows() const;
  // Selects a group's node in the tree, as a click would select it.
  void selectGroupNode(int groupId);

 signals:
  void closed();

 public slots:
  void autoRefreshTimerTimer();
  void DelDeviceActionExecute();
  void AddGroupActionExecute();
  void DeleteGroupActionExecute();
  void ChangeGroupActionExecute();
  void AddDeviceActionExecute();
  void AutoRefreshActionExecute();
  void PolicyActionExecute();
  void PropertyOptionsActionExecute();
  void UtilityActionExecute();
  void ExitActionExecute();
  void clearAlertButtonClick();
  void downloadLogClick();
  void ShowAlarmBarActionExecute();
  void HideAlarmBarActionExecute();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QAction* makeAction(const char* name, const QString& caption, const QString& themeIcon, int fallbackIcon);
  void createActions();
  void createMenus();
  void createToolBar();
  QToolButton* addToolButton(QAction* action, const QString& caption);
  void createClientArea();
  void connectActions();
  void fillTree();
  // The node clicked or selected becomes the group the list shows.
  void takeSelectedGroup();
  void refreshListWithUpdatesPaused();
  // `act` with the refresh timer stopped; the timer runs again afterwards
  // when it ran before and the window is still open.
  void withTimerPaused(const std::function<void()>& act);
  // Runs a dialog of the range search (Auto Refresh, Policy) with the
  // timer stopped and the replies held.
  void runRangeDialog(QDialog& dialog);
  void showAlarmBar();
  void showStatus();
  void pump();

  ManagementConsoleController controller_;
  platform::DesktopOpener& opener_;
  MessageSink& messages_;
  QPointer<QWidget> mainWindow_;
  ManageDeviceListModel* model_ = nullptr;
  // Made when the console opens and kept until it closes.
  TautoRefreshForm* autoRefreshForm_ = nullptr;
  bool opened_ = false;
  bool closed_ = false;
};
