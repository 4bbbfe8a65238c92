#include "gui/app/TAppForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "access/DeviceCredentials.h"
#include "access/UtilityPasswordFile.h"
#include "app/AppSettings.h"
#include "app/DeviceUrl.h"
#include "app/ProgramRuntime.h"
#include "device/DeviceSettings.h"
#include "device/ZIVDevice.h"
#include "common/MessageSink.h"
#include "discovery/SearchController.h"
#include "discovery/SearchManager.h"
#include "common/StringTable.h"
#include "gui/app/DeviceListModel.h"
#include "gui/app/DeviceListView.h"
#include "gui/app/TCustomizeListForm.h"
#include "gui/app/TAboutForm.h"
#include "gui/access/TChangePwdForm.h"
#include "gui/access/TCustomizeZIVPwdForm.h"
#include "gui/app/TAdvancedForm.h"
#include "gui/device/TDefaultLoginForm.h"
#include "gui/discovery/TSearchingForm.h"
#include "gui/operations/TDynaForm.h"
#include "gui/operations/TQueryInfoFrom.h"
#include "operations/HostEntries.h"
#include "operations/LoginController.h"
#include "operations/RefreshAction.h"
#include "platform/DesktopOpener.h"
#include "platform/SettingsStore.h"

namespace {

using Guard = platform::LockWithEntryCounter::Guard;

bool hasPages(const ZIVDevice& record) {
  Guard guard(record.infoLock);
  return !record.dynaInfo.empty();
}

std::string addressOf(const ZIVDevice& record) {
  Guard guard(record.infoLock);
  return record.deviceIp;
}

}  // namespace

TAppForm::TAppForm(DesktopServices services, QWidget* parent)
    : QMainWindow(parent),
      services_(std::move(services)),
      actions_(this),
      credentials_(std::make_unique<DeviceCredentials>()) {
  credentials_->defaultDevicePassword = services_.manager.defaultDevicePassword();
  if (services_.managementEnabled && !services_.searchOnly) {
    loadDeviceCredentials(services_.programFolder / kDeviceCredentialFileName, services_.scramblingKey,
                          services_.utilityPassword, *credentials_);
    if (!services_.onUtilityPasswordChanged) {
      // The change has rewritten custom.dat with key.dat; the list in memory follows.
      services_.onUtilityPasswordChanged = [this](const std::string& newPassword) {
        loadDeviceCredentials(services_.programFolder / kDeviceCredentialFileName, services_.scramblingKey,
                              newPassword, *credentials_);
      };
    }
  }
  setObjectName("TAppForm");
  setWindowTitle(stringResource(StringId::productName));
  resize(1100, 640);

  model_ = new DeviceListModel(services_.manager, this);
  DeviceListView_ = new DeviceListView(this);
  DeviceListView_->setObjectName("DeviceListView");
  DeviceListView_->setDeviceModel(model_);
  DeviceListView_->setContextMenuPolicy(Qt::CustomContextMenu);
  setCentralWidget(DeviceListView_);
  model_->rebuildWithDefaultColumns();

  std::vector<std::filesystem::path> pictureFolders{services_.programFolder};
  if (!services_.deliveredFolder.empty()) pictureFolders.insert(pictureFolders.begin(), services_.deliveredFolder);
  DynaForm_ = new TDynaForm(rememberedTabIndex_, std::move(pictureFolders), this);
  DynaForm_->dockInto(*this);
  customizeListForm_ =
      new TCustomizeListForm(services_.programFolder / "CLIST", services_.messages, services_.manager, *model_, this);
  refresh_ = std::make_unique<RefreshAction>(services_.manager, services_.dispatcher, services_.messages,
                                             [this] { return std::make_unique<TQueryInfoFrom>(this); });

  createToolBar();
  createMenus();
  connectActions();
  statusBar()->showMessage("Ready");

  // The enabling rules run whenever the window is idle: a short timer is
  // the event loop's idle point.
  idleTimer_ = new QTimer(this);
  connect(idleTimer_, &QTimer::timeout, this, &TAppForm::EnableFunctionExecute);
  connect(idleTimer_, &QTimer::timeout, this, &TAppForm::reportOpenFailures);
  idleTimer_->start(100);
  EnableFunctionExecute();
}

TAppForm::~TAppForm() = default;

QToolButton* TAppForm::addToolButton(const char* name, QAction* action, const QString& caption) {
  auto* button = new QToolButton(this);
  button->setObjectName(name);
  button->setDefaultAction(action);
  button->setText(caption);
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  button->setMinimumSize(64, 36);
  return button;
}

void TAppForm::createToolBar() {
  QStyle* look = style();
  actions_.SearchAction->setIcon(look->standardIcon(QStyle::SP_FileDialogContentsView));
  actions_.SearchExAction->setIcon(look->standardIcon(QStyle::SP_FileDialogDetailedView));
  actions_.LocateAction->setIcon(look->standardIcon(QStyle::SP_MessageBoxInformation));
  actions_.WebAction->setIcon(look->standardIcon(QStyle::SP_DriveNetIcon));
  actions_.TelnetAction->setIcon(look->standardIcon(QStyle::SP_ComputerIcon));
  actions_.AssignIPAction->setIcon(look->standardIcon(QStyle::SP_FileDialogNewFolder));
  actions_.UnLockAction->setIcon(look->standardIcon(QStyle::SP_DialogYesButton));
  actions_.UpgradeAction->setIcon(look->standardIcon(QStyle::SP_ArrowUp));
  actions_.ConfigFileExportAction->setIcon(look->standardIcon(QStyle::SP_DialogSaveButton));
  actions_.ConfigFileImportAction->setIcon(look->standardIcon(QStyle::SP_DialogOpenButton));
  actions_.RefreshAction->setIcon(look->standardIcon(QStyle::SP_BrowserReload));
  actions_.RefreshAllAction->setIcon(look->standardIcon(QStyle::SP_BrowserReload));
  actions_.ExitAction->setIcon(look->standardIcon(QStyle::SP_DialogCloseButton));

  QToolBar* bar = addToolBar("Tools");
  bar->setObjectName("ToolBar1");
  bar->setMovable(false);
  bar->addWidget(addToolButton("ToolButton1", actions_.SearchAction, "Search"));

  auto* searchEx = addToolButton("tbSearchIP", actions_.SearchExAction, "Search Ex");
  auto* searchExMenu = new QMenu(searchEx);
  searchExMenu->addAction(actions_.SearchIPAction);
  searchExMenu->addAction(actions_.SearchRangeAction);
  searchEx->setMenu(searchExMenu);
  searchEx->setPopupMode(QToolButton::MenuButtonPopup);
  bar->addWidget(searchEx);
  bar->addSeparator();
  bar->addWidget(addToolButton("tbLocate", actions_.LocateAction, "Locate"));

  // "Web" opens HTTP or HTTPS, whichever of its drop-down items is checked.
  auto* webButtonAction = new QAction(actions_.WebAction->icon(), "Web", this);
  webButtonAction->setStatusTip("Open the device's web page");
  connect(webButtonAction, &QAction::triggered, this, &TAppForm::tbWebClick);
  tbWeb_ = addToolButton("tbWeb", webButtonAction, "Web");
  auto* webMenu = new QMenu(tbWeb_);
  webMenu->addAction(actions_.WebAction);
  webMenu->addAction(actions_.HttpsAction);
  tbWeb_->setMenu(webMenu);
  tbWeb_->setPopupMode(QToolButton::MenuButtonPopup);
  bar->addWidget(tbWeb_);

  bar->addWidget(addToolButton("tbTelnet", actions_.TelnetAction, "Telnet"));
  bar->addWidget(addToolButton("tbAssignIP", actions_.AssignIPAction, "Assign IP"));
  bar->addWidget(addToolButton("tbUnlock", actions_.UnLockAction, "Unlock"));
  bar->addWidget(addToolButton("tbUpgrade", actions_.UpgradeAction, "Upgrade"));
  bar->addWidget(addToolButton("tbExport", actions_.ConfigFileExportAction, "Export"));
  bar->addWidget(addToolButton("tbImport", actions_.ConfigFileImportAction, "Import"));
  bar->addWidget(addToolButton("tbRefresh", actions_.RefreshAction, "Refresh"));
  bar->addSeparator();
  bar->addWidget(addToolButton("tbRefreshAll", actions_.RefreshAllAction, "Refresh All"));
  // The management console has no visible way in: its button is made and
  // never shown.
  Management_ = addToolButton("Management", actions_.ManagementTool, "Manage");
  Management_->setVisible(false);
  bar->addSeparator();
  bar->addWidget(addToolButton("ToolButton2", actions_.ExitAction, "Exit"));
}

void TAppForm::createMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  file->addAction(actions_.ExitAction);
  QMenu* edit = menuBar()->addMenu("&Edit");
  edit->addAction(actions_.SelectAllAction);

  // The Function menu and the pop-up menu carry the same commands.
  auto fillFunctions = [this](QMenu* menu, QMenu*& config) {
    menu->addAction(actions_.SearchAction);
    QMenu* searchEx = menu->addMenu("Sear&ch Ex");
    searchEx->addAction(actions_.SearchIPAction);
    searchEx->addAction(actions_.SearchRangeAction);
    menu->addAction(actions_.LocateAction);
    QMenu* web = menu->addMenu("&Web");
    web->addAction(actions_.WebAction);
    web->addAction(actions_.HttpsAction);
    config = menu->addMenu("&Config");
    config->addAction(actions_.ConfigFileExportAction);
    config->addAction(actions_.ConfigFileImportAction);
    menu->addAction(actions_.TelnetAction);
    menu->addAction(actions_.AssignIPAction);
    menu->addAction(actions_.UpgradeAction);
    menu->addAction(actions_.UnLockAction);
    menu->addAction(actions_.RefreshAction);
    menu->addAction(actions_.RefreshAllAction);
  };
  QMenu* function = menuBar()->addMenu("F&unction");
  fillFunctions(function, configMenu_);
  popupMenu_ = new QMenu(this);
  fillFunctions(popupMenu_, popupConfigMenu_);

  QMenu* tools = menuBar()->addMenu("T&ools");
  tools->addAction(actions_.optUtility);
  tools->addAction(actions_.optZiv);
  tools->addAction(actions_.optAdvanced);
  tools->addAction(actions_.optCustomList);
  QMenu* help = menuBar()->addMenu("&Help");
  help->addAction(actions_.AboutAction);
}

void TAppForm::connectActions() {
  connect(actions_.SearchAction, &QAction::triggered, this, &TAppForm::SearchActionExecute);
  connect(actions_.WebAction, &QAction::triggered, this, &TAppForm::WebActionExecute);
  connect(actions_.HttpsAction, &QAction::triggered, this, &TAppForm::HttpsActionExecute);
  connect(actions_.TelnetAction, &QAction::triggered, this, &TAppForm::TelnetActionExecute);
  connect(actions_.RefreshAction, &QAction::triggered, this, &TAppForm::RefreshActionExecute);
  connect(actions_.RefreshAllAction, &QAction::triggered, this, &TAppForm::RefreshAllActionExecute);
  connect(actions_.UnLockAction, &QAction::triggered, this, &TAppForm::UnLockActionExecute);
  connect(actions_.UpgradeAction, &QAction::triggered, this, &TAppForm::UpgradeActionExecute);
  connect(actions_.AssignIPAction, &QAction::triggered, this, &TAppForm::AssignIPActionExecute);
  connect(actions_.SelectAllAction, &QAction::triggered, this, &TAppForm::SelectAllActionExecute);
  connect(actions_.ExitAction, &QAction::triggered, this, &QWidget::close);
  for (auto [action, name] : {std::pair{actions_.SearchExAction, "Search Ex"}, {actions_.LocateAction, "Locate"},
                              {actions_.ConfigFileExportAction, "Export"}, {actions_.ConfigFileImportAction, "Import"},
                              {actions_.ManagementTool, "Manage"}}) {
    const QString command = name;
    connect(action, &QAction::triggered, this, [this, command] { notYetAvailable(command); });
  }
  connect(actions_.optUtility, &QAction::triggered, this, [this] {
    UtilityPasswordFile passwordFile(services_.programFolder, services_.scramblingKey);
    TChangePwdForm form(passwordFile, services_.utilityPassword, services_.messages,
                        services_.onUtilityPasswordChanged, this);
    form.exec();
  });
  connect(actions_.optZiv, &QAction::triggered, this, [this] {
    TCustomizeZIVPwdForm form(services_.manager, *credentials_, services_.programFolder / kDeviceCredentialFileName,
                              services_.scramblingKey, services_.utilityPassword, services_.messages, this);
    form.exec();
  });
  connect(actions_.optAdvanced, &QAction::triggered, this, [this] {
    TAdvancedForm form(services_.settings, services_.settingsStore, services_.messages, services_.manager.deviceSettings(), this);
    form.exec();
  });
  connect(actions_.optCustomList, &QAction::triggered, this, [this] { customizeListForm_->exec(); });
  connect(customizeListForm_, &TCustomizeListForm::columnSetConfirmed, this,
          [this] { DeviceListView_->focusRow(-1); });
  connect(actions_.AboutAction, &QAction::triggered, this, [this] {
    TAboutForm about(this);
    about.exec();
  });

  connect(DeviceListView_, &QTableView::clicked, this, &TAppForm::DeviceListViewClick);
  connect(DeviceListView_, &DeviceListView::arrowKeyReleased, this, &TAppForm::DeviceListViewClick);
  connect(DeviceListView_, &QTableView::doubleClicked, this, &TAppForm::DeviceListViewDblClick);
  connect(DeviceListView_, &DeviceListView::mouseEntered, this, [this] {
    if (!DeviceListView_->hasFocus()) DeviceListView_->setFocus();
  });
  connect(DeviceListView_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TAppForm::DeviceListViewSelectionChange);
  connect(DeviceListView_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { popupMenu_->popup(DeviceListView_->viewport()->mapToGlobal(at)); });
}

void TAppForm::notYetAvailable(const QString& command) {
  services_.messages.information((command + " is not available in this version of the program.").toStdString());
}

// --- First show and close ---------------------------------------------------

void TAppForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!firstShow_) return;
  firstShow_ = false;
  DeviceListView_->setFocus();
  customizeListForm_->applyAtFirstShow();
  if (!services_.searchOnly && AppSettings::readSearchOnStart(services_.settingsStore)) {
    // After the window is on screen: the search shows its own modal windows.
    QTimer::singleShot(0, this, &TAppForm::SearchActionExecute);
  }
}

void TAppForm::closeEvent(QCloseEvent* event) {
  if (closing_) {
    event->accept();
    return;
  }
  closing_ = true;
  idleTimer_->stop();
  hide();
  // Nothing may point at a record once the table is cleared.
  DynaForm_->showRecord(nullptr);
  model_->clear();
  services_.runtime.close();
  event->accept();
}

// --- Search -------------------------------------------------------------------

void TAppForm::SearchActionExecute() {
  SearchController search(services_.manager, services_.runtime.sending(), services_.runtime.receiving(),
                          services_.settings.retryCount, services_.settings.retryIntervalMs);
  DynaForm_->showRecord(nullptr);
  model_->clear();
  search.beginBroadcastSearch();
  {
    TSearchingForm form(search, this);
    form.runSearch();
  }
  search.endBroadcastSearch();
  // To the log and the status line (the problem listener).
  if (const std::string notice = search.noReplyNotice(); !notice.empty()) services_.manager.reportProblem(notice);

  services_.manager.lock();
  const bool found = !services_.manager.tableOf(0).empty();
  services_.manager.unlock();
  if (found) {
    LoginController::PasswordResolver resolver;
    if (services_.searchOnly || services_.managementEnabled) {
      resolver = [this](DeviceTable& table) {
        resolveDevicePasswords(table, *credentials_, services_.searchOnly);
      };
    }
    LoginController login(services_.manager, 0, resolver);
    TDefaultLoginForm form(login, services_.messages, services_.searchOnly, this);
    form.runLogin();
  }
  fullRefresh_ = true;
  UpdateListActionExecute();
}

void TAppForm::UpdateListActionExecute() {
  services_.manager.lock();
  const std::size_t count = services_.manager.tableOf(0).size();
  services_.manager.unlock();
  services_.manager.activityLog().writeRecord("********", "Amount of Search Device: " + std::to_string(count));
  if (count == 0) {
    model_->clear();
    return;
  }
  model_->rebuildWithUserColumns(customizeListForm_->chosenLabels());
  DeviceListView_->applyColumnWidths();
  statusBar()->showMessage(QString("%1 ZIV devices").arg(count));
  if (model_->rows().hasDuplicateIpInAllRows()) {
    services_.messages.warning(stringResource(StringId::duplicateIpDetected));
  }
}

// --- Enabling rules -----------------------------------------------------------

void TAppForm::reportOpenFailures() {
  for (const std::string& failure : services_.opener.takeFailures()) services_.messages.warning(failure);
}

void TAppForm::EnableFunctionExecute() {
  MainWindowState state;
  state.managementEnabled = services_.managementEnabled;
  state.searchOnly = services_.searchOnly;
  state.rowCount = static_cast<std::size_t>(model_->rowCount());
  state.selected = model_->rows().selectionStates(DeviceListView_->selectedRowsInListOrder());
  enabling_ = MainWindowRules::apply(state, enabling_);
  setCommandEnabling(enabling_);
}

void TAppForm::setCommandEnabling(const CommandEnabling& enabling) {
  actions_.optUtility->setEnabled(enabling.optUtility);
  actions_.optZiv->setEnabled(enabling.optZiv);
  actions_.optAdvanced->setEnabled(enabling.optAdvanced);
  actions_.ManagementTool->setEnabled(enabling.management);
  actions_.RefreshAllAction->setEnabled(enabling.refreshAll);
  actions_.UpgradeAction->setEnabled(enabling.upgrade);
  actions_.AssignIPAction->setEnabled(enabling.assignIP);
  actions_.LocateAction->setEnabled(enabling.locate);
  actions_.WebAction->setEnabled(enabling.web);
  actions_.HttpsAction->setEnabled(enabling.web);
  tbWeb_->setEnabled(enabling.web);
  actions_.TelnetAction->setEnabled(enabling.telnet);
  actions_.RefreshAction->setEnabled(enabling.refresh);
  actions_.ConfigFileImportAction->setEnabled(enabling.importConfig);
  actions_.ConfigFileExportAction->setEnabled(enabling.exportConfig);
  configMenu_->setEnabled(enabling.configMenus);
  popupConfigMenu_->setEnabled(enabling.configMenus);
  actions_.UnLockAction->setEnabled(enabling.unlock);
}

// --- Selection, panel and list events ------------------------------------------

ZIVDevice* TAppForm::selectedDevice(bool exactlyOne) const {
  const std::vector<int> selected = DeviceListView_->selectedRowsInListOrder();
  if (selected.empty() || (exactlyOne && selected.size() != 1)) return nullptr;
  return model_->rows().deviceOfRow(selected.front());
}

void TAppForm::DynaFormUpdateActionExecute() {
  int row = DeviceListView_->firstSelectedRow();
  if (row < 0) row = DeviceListView_->firstVisibleRow();
  DynaForm_->showRecord(row < 0 ? nullptr : model_->rows().deviceOfRow(row));
}

void TAppForm::DeviceListViewClick() {
  ZIVDevice* record = selectedDevice(false);
  if (record != nullptr && !hasPages(*record)) {
    RefreshActionExecute();
  } else {
    DynaFormUpdateActionExecute();
  }
}

void TAppForm::DeviceListViewSelectionChange() {
  if (!fullRefresh_) return;
  ZIVDevice* record = selectedDevice(false);
  if (record != nullptr && !hasPages(*record)) {
    RefreshActionExecute();
  } else {
    DynaFormUpdateActionExecute();
  }
  fullRefresh_ = false;
}

void TAppForm::DeviceListViewDblClick() {
  if (DeviceListView_->selectedRowsInListOrder().size() == 1) WebActionExecute();
}

void TAppForm::SelectAllActionExecute() {
  DeviceListView_->setFocus();
  DeviceListView_->selectAll();
}

// --- Web, HTTPS, Telnet -----------------------------------------------------------

void TAppForm::openDeviceUrl(int kind) {
  ZIVDevice* record = selectedDevice(false);
  if (record == nullptr) return;
  // The connection must reach this device even when its address is shared.
  removeEntries(*record, services_.manager);
  installEntries(*record, services_.manager);
  std::string failure;
  if (!::openDeviceUrl(services_.opener, static_cast<DeviceUrlKind>(kind), addressOf(*record), &failure)) {
    services_.messages.warning(failure);
  }
}

void TAppForm::WebActionExecute() {
  actions_.WebAction->setChecked(true);
  actions_.HttpsAction->setChecked(false);
  openDeviceUrl(static_cast<int>(DeviceUrlKind::web));
}

void TAppForm::HttpsActionExecute() {
  actions_.WebAction->setChecked(false);
  actions_.HttpsAction->setChecked(true);
  openDeviceUrl(static_cast<int>(DeviceUrlKind::https));
}

void TAppForm::TelnetActionExecute() { openDeviceUrl(static_cast<int>(DeviceUrlKind::telnet)); }

void TAppForm::tbWebClick() {
  if (actions_.WebAction->isChecked()) {
    WebActionExecute();
  } else {
    HttpsActionExecute();
  }
}

// --- Refresh ----------------------------------------------------------------------

void TAppForm::RefreshActionExecute() {
  ZIVDevice* record = selectedDevice(true);
  if (record == nullptr) return;
  refreshDevice(*record);
}

void TAppForm::refreshDevice(ZIVDevice& record) {
  std::string mac;
  {
    Guard guard(record.infoLock);
    mac = record.macAddr;
  }
  refresh_->refresh(record);
  DynaFormUpdateActionExecute();
  model_->refreshRow(mac);
}

void TAppForm::RefreshAllActionExecute() {
  if (model_->rows().hasDuplicateIpInAllRows()) {
    services_.messages.warning(stringResource(StringId::refreshAllDuplicateIp));
    return;
  }
  DynaForm_->showRecord(nullptr);
  refresh_->refreshAll();
  fullRefresh_ = true;
  UpdateListActionExecute();
}

// --- Commands whose windows come with later versions ------------------------------

void TAppForm::UnLockActionExecute() {
  const std::vector<int> selected = DeviceListView_->selectedRowsInListOrder();
  if (selected.empty()) return;
  if (model_->rows().hasDuplicateIp(selected)) {
    services_.messages.warning(stringResource(StringId::unlockDuplicateIp));
    return;
  }
  if (selected.size() > 1) {
    for (const SelectedRowState& row : model_->rows().selectionStates(selected)) {
      if (row.hasDevice && row.loginState == 1) {
        services_.messages.warning(stringResource(StringId::alreadyUnlocked));
        return;
      }
    }
  }
  notYetAvailable("Unlock");
}

void TAppForm::UpgradeActionExecute() {
  const std::vector<int> selected = DeviceListView_->selectedRowsInListOrder();
  if (selected.empty()) return;
  if (model_->rows().hasDuplicateIp(selected)) {
    services_.messages.warning(stringResource(StringId::upgradeDuplicateIp));
    return;
  }
  notYetAvailable("Upgrade");
}

void TAppForm::AssignIPActionExecute() { notYetAvailable("Assign IP"); }
