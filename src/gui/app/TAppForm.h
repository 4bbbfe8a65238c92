#pragma once

// The main window: the device list of the broadcast search's table, the tool
// bar, menus and pop-up menu that start every command, the enabling rules run
// when the window is idle, and the information panel docked on the left.

#include <QMainWindow>
#include <filesystem>
#include <memory>

#include "access/Scrambler.h"
#include "access/UtilityPasswordChangeController.h"
#include "app/MainWindowRules.h"
#include "gui/app/AppActions.h"

class AppSettings;
class DeviceListModel;
struct DeviceCredentials;
class DeviceListView;
class MessageSink;
class ProgramRuntime;
class QMenu;
class QTimer;
class QToolButton;
class RefreshAction;
class SearchManager;
class TCustomizeListForm;
class TDynaForm;
class WindowThreadDispatcher;
class ZIVDevice;

namespace platform {
class DesktopOpener;
class SettingsStore;
}  // namespace platform

// What the main window works with; all of it outlives the window.
struct DesktopServices {
  SearchManager& manager;
  ProgramRuntime& runtime;
  AppSettings& settings;
  platform::SettingsStore& settingsStore;
  platform::DesktopOpener& opener;
  MessageSink& messages;
  WindowThreadDispatcher& dispatcher;
  std::filesystem::path programFolder;
  bool searchOnly = false;
  bool managementEnabled = true;
  ScramblingKey scramblingKey{};
  std::string utilityPassword;  // replaced when "Utility Login Options..." changes it
  // Reloads the credential list after a password change; none: the window's own.
  UtilityPasswordChangedHook onUtilityPasswordChanged;
  // Where the files the program delivers are (the executable's folder): the
  // signal pictures are read there first, then from the program folder.
  std::filesystem::path deliveredFolder;
};

class TAppForm : public QMainWindow {
  Q_OBJECT

 public:
  explicit TAppForm(DesktopServices services, QWidget* parent = nullptr);
  ~TAppForm() override;

  AppActions& actions() { return actions_; }
  DeviceListView* deviceList() const { return DeviceListView_; }
  DeviceListModel* deviceModel() const { return model_; }
  TDynaForm* dynaForm() const { return DynaForm_; }
  QToolButton* managementButton() const { return Management_; }

  // The commands, also callable by tests.
  void SearchActionExecute();
  void WebActionExecute();
  void HttpsActionExecute();
  void TelnetActionExecute();
  void tbWebClick();
  void RefreshActionExecute();
  void RefreshAllActionExecute();
  void UnLockActionExecute();
  void UpgradeActionExecute();
  void AssignIPActionExecute();
  void SelectAllActionExecute();
  // Runs the enabling rules and the unlock rule once (the idle timer does it).
  void EnableFunctionExecute();
  // After a search or a refresh of all: log the count, rebuild, warn of
  // duplicate addresses.
  void UpdateListActionExecute();
  void DynaFormUpdateActionExecute();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void createToolBar();
  void createMenus();
  void connectActions();
  QToolButton* addToolButton(const char* name, QAction* action, const QString& caption);
  void setCommandEnabling(const CommandEnabling& enabling);
  void notYetAvailable(const QString& command);

  // List events.
  void DeviceListViewClick();
  void DeviceListViewSelectionChange();
  void DeviceListViewDblClick();

  // The record of the selected row (the only one when `exactlyOne`), or null.
  ZIVDevice* selectedDevice(bool exactlyOne) const;
  void openDeviceUrl(int kind);
  // The desktop's opener can fail after it has started (no application for
  // the URL): the idle timer shows what it reports.
  void reportOpenFailures();
  void refreshDevice(ZIVDevice& record);

  DesktopServices services_;
  AppActions actions_;
  DeviceListView* DeviceListView_ = nullptr;
  DeviceListModel* model_ = nullptr;
  TDynaForm* DynaForm_ = nullptr;
  TCustomizeListForm* customizeListForm_ = nullptr;
  std::unique_ptr<RefreshAction> refresh_;
  // The device passwords of a management start; empty otherwise.
  std::unique_ptr<DeviceCredentials> credentials_;
  QMenu* popupMenu_ = nullptr;
  QMenu* configMenu_ = nullptr;
  QMenu* popupConfigMenu_ = nullptr;
  QToolButton* Management_ = nullptr;
  QToolButton* tbWeb_ = nullptr;
  QTimer* idleTimer_ = nullptr;
  CommandEnabling enabling_;
  int rememberedTabIndex_ = 0;
  bool fullRefresh_ = true;
  bool firstShow_ = true;
  bool closing_ = false;
};
