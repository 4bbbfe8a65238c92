#pragma once

// The main window: the device list of the broadcast search's table, the tool
// bar, menus and pop-up menu that start every command, and the information
// panel docked on the left. What the commands do, and the enabling rules run
// when the window is idle, is MainWindowController's; the window creates the
// dialogs, hands the commands over and shows what the controller asks.

#include <QMainWindow>
#include <memory>

#include "app/DesktopServices.h"
#include "app/MainWindowController.h"
#include "app/MainWindowView.h"
#include "gui/app/AppActions.h"
#include "management/DatabaseManager.h"

class DeviceListModel;
class DeviceListPane;
class DeviceListView;
class QMenu;
class QTimer;
class QToolButton;
class TCustomizeListForm;
class TDynaForm;
class TmanagemantFrom;

class TAppForm : public QMainWindow, private MainWindowView {
  Q_OBJECT

 public:
  explicit TAppForm(DesktopServices services, QWidget* parent = nullptr);
  ~TAppForm() override;

  AppActions& actions() { return actions_; }
  MainWindowController& controller() { return controller_; }
  DeviceListView* deviceList() const { return DeviceListView_; }
  DeviceListModel* deviceModel() const { return model_; }
  DeviceListPane* deviceListPane() const { return listPane_; }
  TDynaForm* dynaForm() const { return DynaForm_; }
  QToolButton* managementButton() const { return Management_; }

  // The commands, also callable by tests; each hands over to the controller.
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
  void ConfigFileExportActionExecute();
  void ConfigFileImportActionExecute();
  void SelectAllActionExecute();
  // "Export List...": asks for a .csv or .json file, then exportListTo it.
  void ExportListActionExecute();
  // Writes the list as shown (columns, shown rows, shown texts); a failure
  // is reported as a warning. False when nothing was written.
  bool exportListTo(const std::string& file);
  // "Manage": the management console, modally, in the main window's place;
  // afterwards the program ends (the console's Exit or close box) or the
  // main window shows again (its Utility).
  void ManagementToolExecute();
  // The console opens at the first show instead of the search at start.
  void setOpenManagementAtStart(bool open) { openManagementAtStart_ = open; }
  // The console while it is open; null otherwise.
  TmanagemantFrom* managementConsole() const { return managementConsole_; }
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

  // MainWindowView: what the controller's flows show.
  void runSearch(SearchController& search) override;
  void runLogin(LoginController& login) override;
  std::unique_ptr<QueryWaitWindow> createQueryWaitWindow() override;
  void runAssignIp(AssignIpController& assign) override;
  void runMultiAssignIp(MultiAssignIpController& assign) override;
  const DeviceListRows& listRows() const override;
  std::vector<int> selectedRows() const override;
  std::size_t shownRowCount() const override;
  int firstVisibleRow() const override;
  void clearList() override;
  void rebuildList() override;
  void refreshRow(const std::string& macText) override;
  void markRow(const std::string& macText, DeviceListRowMark mark) override;
  void showRecord(ZIVDevice* record) override;
  void showStatus(const std::string& text) override;
  void setCommandEnabling(const CommandEnabling& enabling) override;
  void showWebKind(DeviceUrlKind kind) override;
  void focusRow(int row) override;
  void appendRow(const std::string& macText) override;
  void updateList() override;
  void runSearchIpWindow(DirectedSearchController& search) override;
  void runSearchRangeWindow(DirectedSearchController& search) override;
  void showSearchExChoice(const SearchExChoice& choice) override;
  void runLocateWindow(LocateController& locate) override;
  std::optional<std::string> chooseFirmwareFile() override;
  void runUpgradeWindow(UpgradeController& upgrade) override;
  void runRebootWait(RebootWaitController& wait) override;
  bool runUnlockWindow(UnlockController& unlock) override;
  bool runImportExportChoice(ImportExportChoice& choice) override;
  std::optional<std::string> chooseExportFolder() override;
  std::optional<std::string> chooseConfigFile() override;
  void runHttpServiceWindow(HttpServiceController& progress) override;
  std::unique_ptr<QueryWaitWindow> createTransferWaitWindow() override;
  void runAccessoryWait(ProcessController& wait) override;
  void selectRecords(const std::vector<ZIVDevice*>& records) override;

  MainWindowController controller_;
  DesktopServices& services_;  // the controller's
  AppActions actions_;
  DeviceListView* DeviceListView_ = nullptr;
  DeviceListModel* model_ = nullptr;
  DeviceListPane* listPane_ = nullptr;
  TDynaForm* DynaForm_ = nullptr;
  TCustomizeListForm* customizeListForm_ = nullptr;
  QMenu* popupMenu_ = nullptr;
  QMenu* configMenu_ = nullptr;
  QMenu* popupConfigMenu_ = nullptr;
  QToolButton* Management_ = nullptr;
  QToolButton* tbWeb_ = nullptr;
  QTimer* idleTimer_ = nullptr;
  QTimer* watchTimer_ = nullptr;  // "Watch network": once a second
  int rememberedTabIndex_ = 0;
  bool firstShow_ = true;
  bool openManagementAtStart_ = false;
  // The console's database object lives as long as the main window.
  DatabaseManager managementDatabase_;
  TmanagemantFrom* managementConsole_ = nullptr;
  bool closing_ = false;
};
