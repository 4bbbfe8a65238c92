/*
 * Main window that builds the device list, the details panel, the column customiser, the toolbar
 * and the menus, and hands every command to controller_. In return it serves as the controller's
 * view: the controller calls the run and choose methods, which show modal forms on the stack, and
 * the list and status methods, which update the model and widgets. A 100 ms timer drives the
 * enabling rules and open-failure reports, and a one-second timer drives the network watch while
 * no modal window is up. The first show may open the management console or start a search. Closing
 * stops both timers before the controller closes.
 */
#include "gui/app/TAppForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "access/UtilityPasswordFile.h"
#include "app/DeviceListExport.h"
#include "app/ProgramRuntime.h"
#include "common/MessageSink.h"
#include "common/StringTable.h"
#include "device/DeviceSettings.h"
#include "discovery/RangeSearchSender.h"
#include "gui/access/TChangePwdForm.h"
#include "gui/access/TCustomizeZIVPwdForm.h"
#include "gui/app/DeviceListModel.h"
#include "gui/app/DeviceListPane.h"
#include "gui/app/DeviceListView.h"
#include "gui/app/TAboutForm.h"
#include "gui/app/TAdvancedForm.h"
#include "gui/app/TCustomizeListForm.h"
#include "gui/app/ThemeMenu.h"
#include "gui/config_transfer/TExportWaitForm.h"
#include "gui/config_transfer/TImportExportConfirmForm.h"
#include "gui/config_transfer/ThttpServiceForm.h"
#include "gui/device/TDefaultLoginForm.h"
#include "gui/discovery/TSearchIPForm.h"
#include "gui/discovery/TSearchRangeForm.h"
#include "gui/discovery/TSearchingForm.h"
#include "gui/management/TmanagemantFrom.h"
#include "gui/operations/TAssignIPForm.h"
#include "gui/operations/TDynaForm.h"
#include "gui/operations/TLocateForm.h"
#include "gui/operations/TMultiAssignIPForm.h"
#include "gui/operations/TProcessForm.h"
#include "gui/operations/TQueryInfoFrom.h"
#include "gui/operations/TUnLockForm.h"
#include "gui/operations/TUpgradingForm.h"
#include "gui/operations/TUploadForm.h"
#include "gui/operations/TWaitRebootForm.h"
#include "management/ManagementDatabaseFile.h"

// services_ is taken from controller_, so it can be read only after controller_ has been
// constructed from the given services and this window.
TAppForm::TAppForm(DesktopServices given, QWidget* parent)
    : QMainWindow(parent),
      controller_(std::move(given), *this),
      services_(controller_.services()),
      actions_(this) {
  setObjectName("TAppForm");
  setWindowTitle(stringResource(StringId::productName));
  resize(1100, 640);

  // The model reads devices through the manager. The view shows the model, and the pane wraps the
  // view and provides the filter and the count label.
  model_ = new DeviceListModel(services_.manager, this);
  DeviceListView_ = new DeviceListView(this);
  DeviceListView_->setObjectName("DeviceListView");
  DeviceListView_->setDeviceModel(model_);
  // With CustomContextMenu, a right-click emits customContextMenuRequested, which connectActions
  // answers with the pop-up menu.
  DeviceListView_->setContextMenuPolicy(Qt::CustomContextMenu);
  listPane_ = new DeviceListPane(*model_, *DeviceListView_, this);
  setCentralWidget(listPane_);
  // The list starts with the default columns; the customised set is applied through
  // customizeListForm_ when the window first shows.
  model_->rebuildWithDefaultColumns();

  // When a delivered folder is set it goes in front of the program folder, giving {delivered,
  // program}; without one the list is just {program}.
  std::vector<std::filesystem::path> pictureFolders{services_.programFolder};
  if (!services_.deliveredFolder.empty()) pictureFolders.insert(pictureFolders.begin(), services_.deliveredFolder);
  DynaForm_ = new TDynaForm(rememberedTabIndex_, std::move(pictureFolders), this);
  DynaForm_->dockInto(*this);
  // The column customiser keeps its file under the program folder's CLIST entry and works on the
  // same model as the list.
  customizeListForm_ =
      new TCustomizeListForm(services_.programFolder / "CLIST", services_.messages, services_.manager, *model_, this);

  // These must run before the first EnableFunctionExecute below, which reaches tbWeb_, configMenu_
  // and popupConfigMenu_. connectActions also needs customizeListForm_ and popupMenu_ to exist
  // already.
  createToolBar();
  createMenus();
  connectActions();
  statusBar()->showMessage("Ready");
  // The count label is a permanent widget, so temporary status messages never cover it.
  statusBar()->addPermanentWidget(listPane_->countLabel());

  // The enabling rules run whenever the window is idle: a short timer is
  // the event loop's idle point.
  idleTimer_ = new QTimer(this);
  // Each tick runs both the enabling rules and the controller's open-failure report. The call
  // below also sets the actions once before the first tick.
  connect(idleTimer_, &QTimer::timeout, this, &TAppForm::EnableFunctionExecute);
  connect(idleTimer_, &QTimer::timeout, this, [this] { controller_.reportOpenFailures(); });
  idleTimer_->start(100);
  EnableFunctionExecute();

  watchTimer_ = new QTimer(this);
  connect(watchTimer_, &QTimer::timeout, this, [this] {
    // A command's window is open: that command has the search threads.
    if (QApplication::activeModalWidget() == nullptr) controller_.watchTick();
  });
  // The watch tick runs once a second, but is skipped while any modal window is open.
  watchTimer_->start(1000);
}

TAppForm::~TAppForm() = default;

// Makes a text-under-icon button bound to action, so its enabling, checking and triggering follow
// the action. caption replaces the action's text on this button only. The caller decides where the
// button goes.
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
  // The icons are the current style's standard icons, so no image files are loaded. Refresh and
  // Refresh All share the same icon.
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

  // With MenuButtonPopup, clicking the main part triggers SearchExAction, and the arrow opens the
  // Search IP and Search Range items.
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
  // The main part has its own action, wired to tbWebClick. WebAction and HttpsAction sit only in
  // the drop-down, where each one opens its own kind.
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

// The menus reuse the same QAction objects as the toolbar, so enabling or checking an action
// changes it everywhere it appears.
void TAppForm::createMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  QAction* exportList = file->addAction("&Export List...");
  exportList->setObjectName("ExportListAction");
  connect(exportList, &QAction::triggered, this, &TAppForm::ExportListActionExecute);
  file->addSeparator();
  file->addAction(actions_.ExitAction);
  QMenu* edit = menuBar()->addMenu("&Edit");
  edit->addAction(actions_.SelectAllAction);
  QAction* findAction = edit->addAction("&Filter List");
  findAction->setObjectName("FilterListAction");
  // QKeySequence::Find is the platform's Find key (Ctrl+F on most desktops); it moves focus to the
  // pane's filter.
  findAction->setShortcut(QKeySequence::Find);
  connect(findAction, &QAction::triggered, listPane_, &DeviceListPane::focusFilter);
  // ThemeMenu receives the menu bar and the settings store, and is parented to this window so it
  // lives as long as the window.
  new ThemeMenu(menuBar(), services_.settingsStore, this);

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
  function->addSeparator();
  // The network-watch toggle is in the Function menu only, not in the pop-up.
  function->addAction(actions_.WatchNetworkAction);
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

// Most commands forward directly to the controller. The option dialogs are created on the stack
// each time and run modally, so every opening reads the current values.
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
  // Exit goes through close(), so the shutdown in closeEvent runs the same way as for the window's
  // own close button.
  connect(actions_.ExitAction, &QAction::triggered, this, &QWidget::close);
  connect(actions_.SearchExAction, &QAction::triggered, this, [this] { controller_.searchEx(); });
  connect(actions_.SearchIPAction, &QAction::triggered, this, [this] { controller_.searchIp(); });
  connect(actions_.SearchRangeAction, &QAction::triggered, this, [this] { controller_.searchRange(); });
  connect(actions_.LocateAction, &QAction::triggered, this, [this] { controller_.locate(); });
  connect(actions_.ConfigFileExportAction, &QAction::triggered, this, &TAppForm::ConfigFileExportActionExecute);
  connect(actions_.ConfigFileImportAction, &QAction::triggered, this, &TAppForm::ConfigFileImportActionExecute);
  connect(actions_.ManagementTool, &QAction::triggered, this, &TAppForm::ManagementToolExecute);
  connect(actions_.WatchNetworkAction, &QAction::toggled, this, [this](bool on) { controller_.watchNetwork(on); });
  connect(actions_.optUtility, &QAction::triggered, this, [this] {
    // The password file is opened over the program folder with the scrambling key each time the
    // dialog is opened.
    UtilityPasswordFile passwordFile(services_.programFolder, services_.scramblingKey);
    TChangePwdForm form(passwordFile, services_.utilityPassword, services_.messages,
                        controller_.utilityPasswordChangedHook(), this);
    form.exec();
  });
  connect(actions_.optZiv, &QAction::triggered, this, [this] {
    TCustomizeZIVPwdForm form(services_.manager, controller_.credentials(),
                              services_.programFolder / kDeviceCredentialFileName, services_.scramblingKey,
                              services_.utilityPassword, services_.messages, this);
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

  connect(DeviceListView_, &QTableView::clicked, this, [this] { controller_.listClicked(); });
  // Releasing an arrow key counts as a click, so moving through the list with the keyboard updates
  // the controller the same way the mouse does.
  connect(DeviceListView_, &DeviceListView::arrowKeyReleased, this, [this] { controller_.listClicked(); });
  connect(DeviceListView_, &QTableView::doubleClicked, this, [this] { controller_.listDoubleClicked(); });
  connect(DeviceListView_, &DeviceListView::mouseEntered, this, [this] {
    // Pointing at the list gives it focus, so keyboard commands apply to it without a click.
    if (!DeviceListView_->hasFocus()) DeviceListView_->setFocus();
  });
  connect(DeviceListView_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { controller_.listSelectionChanged(); });
  connect(DeviceListView_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { popupMenu_->popup(DeviceListView_->viewport()->mapToGlobal(at)); });
}

// --- First show and close ---------------------------------------------------

void TAppForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Later shows, such as the show() after the management console, do nothing more here.
  if (!firstShow_) return;
  firstShow_ = false;
  DeviceListView_->setFocus();
  // The customised column set is applied once, when the window first appears.
  customizeListForm_->applyAtFirstShow();
  if (openManagementAtStart_) {
    // After the window is on screen: the console takes its place.
    QTimer::singleShot(0, this, &TAppForm::ManagementToolExecute);
  } else if (controller_.searchesOnStart()) {
    // After the window is on screen: the search shows its own modal windows.
    QTimer::singleShot(0, this, &TAppForm::SearchActionExecute);
  }
}

void TAppForm::closeEvent(QCloseEvent* event) {
  // closing_ makes the shutdown run only once; any later close is simply accepted.
  if (closing_) {
    event->accept();
    return;
  }
  closing_ = true;
  // The timers stop before controller_.close(), so no idle or watch tick calls into the controller
  // during or after its shutdown.
  idleTimer_->stop();
  watchTimer_->stop();
  hide();
  controller_.close();
  event->accept();
}

// --- Commands -------------------------------------------------------------------

void TAppForm::SearchActionExecute() { controller_.search(); }

// Returns at once if the console is already open or the window is closing. Devices are released to
// the console before its database is opened. If the database fails to open, the warning is shown
// and the console does not open.
void TAppForm::ManagementToolExecute() {
  if (managementConsole_ != nullptr || closing_) return;
  controller_.releaseDevicesForManagement();
  if (const platform::Result opened = openManagementConsoleDatabase(managementDatabase_, services_.programFolder,
                                                                    services_.scramblingKey, services_.utilityPassword);
      !opened) {
    services_.messages.warning(opened.reason());
    return;
  }
  bool exitProgram = false;
  {
    // The console lives only inside this block. managementConsole_ points to it during runModal,
    // and that is what the re-entry check above tests.
    TmanagemantFrom console({services_.manager, managementDatabase_, services_.runtime.sending(), services_.messages,
                             services_.dispatcher, services_.programFolder, &controller_.credentials(),
                             rangeSearchSender(services_.manager)},
                            services_.opener, this);
    managementConsole_ = &console;
    console.runModal();
    managementConsole_ = nullptr;
    // exitFlag is read here, before the console is destroyed at the end of the block.
    exitProgram = console.exitFlag();
  }
  controller_.afterManagement();
  // If exit was chosen in the console, this window closes and the event loop quits; otherwise the
  // window is shown again.
  if (exitProgram) {
    close();
    QCoreApplication::quit();
  } else {
    show();
  }
}
void TAppForm::UpdateListActionExecute() { controller_.updateList(); }
void TAppForm::EnableFunctionExecute() {
  controller_.applyEnablingRules();
  // The watch also ends without the menu (the console opens, the window closes).
  if (actions_.WatchNetworkAction->isChecked() != controller_.watchingNetwork()) {
    // The blocker keeps setChecked from emitting toggled, which would otherwise call
    // controller_.watchNetwork again for a state the controller already holds.
    const QSignalBlocker quiet(actions_.WatchNetworkAction);
    actions_.WatchNetworkAction->setChecked(controller_.watchingNetwork());
  }
}
void TAppForm::DynaFormUpdateActionExecute() { controller_.updatePanel(); }
void TAppForm::WebActionExecute() { controller_.openWeb(DeviceUrlKind::web); }
void TAppForm::HttpsActionExecute() { controller_.openWeb(DeviceUrlKind::https); }
void TAppForm::TelnetActionExecute() { controller_.openTelnet(); }
void TAppForm::tbWebClick() { controller_.webButtonPressed(); }
void TAppForm::RefreshActionExecute() { controller_.refresh(); }
void TAppForm::RefreshAllActionExecute() { controller_.refreshAll(); }
void TAppForm::UnLockActionExecute() { controller_.unlock(); }
void TAppForm::UpgradeActionExecute() { controller_.upgrade(); }
void TAppForm::AssignIPActionExecute() { controller_.assignIp(); }
void TAppForm::ConfigFileExportActionExecute() { controller_.exportConfig(); }
void TAppForm::ConfigFileImportActionExecute() { controller_.importConfig(); }

void TAppForm::SelectAllActionExecute() {
  // Focus comes first, so the selection is drawn as active.
  DeviceListView_->setFocus();
  DeviceListView_->selectAll();
}

void TAppForm::ExportListActionExecute() {
  QString filter;
  QString file = QFileDialog::getSaveFileName(this, "Export List", "devices.csv",
                                              "CSV files (*.csv);;JSON files (*.json)", &filter);
  // A cancelled dialog returns an empty name.
  if (file.isEmpty()) return;
  // A name typed without an extension takes the chosen type's.
  if (QFileInfo(file).suffix().isEmpty()) file += filter.startsWith("JSON") ? ".json" : ".csv";
  exportListTo(file.toStdString());
}

bool TAppForm::exportListTo(const std::string& file) {
  // The export is built from the model's rows together with the rows currently shown. On a write
  // failure the reason is shown as a warning and false is returned.
  const ShownDeviceList list = DeviceListExport::shownList(model_->rows(), model_->shownRows());
  const platform::Result written = DeviceListExport::writeFile(file, list);
  if (!written) services_.messages.warning(written.reason());
  return written.ok();
}

// --- What the controller shows ------------------------------------------------------

void TAppForm::runSearch(SearchController& search) {
  // Each run method builds its form on the stack around the controller object it is given, then
  // blocks until the form closes. The controller calls these methods when it needs a window.
  TSearchingForm form(search, this);
  form.runSearch();
}

void TAppForm::runLogin(LoginController& login) {
  TDefaultLoginForm form(login, services_.messages, services_.searchOnly, this);
  form.runLogin();
}

// The caller owns the returned wait window through the unique_ptr.
std::unique_ptr<QueryWaitWindow> TAppForm::createQueryWaitWindow() { return std::make_unique<TQueryInfoFrom>(this); }

void TAppForm::runAssignIp(AssignIpController& assign) {
  TAssignIPForm form(assign, services_.messages, this);
  form.exec();
}

void TAppForm::runMultiAssignIp(MultiAssignIpController& assign) {
  TMultiAssignIPForm form(assign, services_.messages, this);
  form.exec();
}

const DeviceListRows& TAppForm::listRows() const { return model_->rows(); }

// The selected rows come back in list order, whatever order they were selected in.
std::vector<int> TAppForm::selectedRows() const { return DeviceListView_->selectedRowsInListOrder(); }

std::size_t TAppForm::shownRowCount() const { return static_cast<std::size_t>(model_->rowCount()); }

int TAppForm::firstVisibleRow() const { return DeviceListView_->firstVisibleRow(); }

void TAppForm::clearList() { model_->clear(); }

void TAppForm::focusRow(int row) { DeviceListView_->focusRow(row); }

void TAppForm::appendRow(const std::string& macText) { model_->appendRow(macText); }

void TAppForm::updateList() { controller_.updateList(); }

void TAppForm::runSearchIpWindow(DirectedSearchController& search) {
  TSearchIPForm form(search, this);
  form.exec();
}

void TAppForm::runSearchRangeWindow(DirectedSearchController& search) {
  TSearchRangeForm form(search, this);
  form.exec();
}

void TAppForm::showSearchExChoice(const SearchExChoice& choice) {
  // One action serves all three menus; Qt has already toggled it on the click.
  actions_.SearchIPAction->setChecked(choice.searchIpChecked(SearchExMenu::toolButton));
  actions_.SearchRangeAction->setChecked(choice.searchRangeChecked(SearchExMenu::toolButton));
}

void TAppForm::runLocateWindow(LocateController& locate) {
  TLocateForm form(locate, services_.messages, this);
  form.runLocate();
}

std::optional<std::string> TAppForm::chooseFirmwareFile() {
  TUploadForm form(services_.messages, this);
  // A cancelled upload window gives nullopt; otherwise the chosen path is returned.
  if (!form.runUpload()) return std::nullopt;
  return form.chosenPath().toStdString();
}

void TAppForm::runUpgradeWindow(UpgradeController& upgrade) {
  TUpgradingForm form(upgrade, services_.messages, this);
  form.runUpgrade();
}

void TAppForm::runRebootWait(RebootWaitController& wait) {
  TWaitRebootForm form(wait, this);
  form.runWait();
}

bool TAppForm::runUnlockWindow(UnlockController& unlock) {
  TUnLockForm form(unlock, services_.messages, this);
  return form.runUnlock();
}

bool TAppForm::runImportExportChoice(ImportExportChoice& choice) {
  TImportExportConfirmForm form(choice, services_.messages, this);
  return form.runChoice();
}

std::optional<std::string> TAppForm::chooseExportFolder() {
  const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  // The folder choice starts at the desktop; cancelling returns an empty string, which becomes
  // nullopt.
  const QString folder = QFileDialog::getExistingDirectory(this, "Select Folder", desktop, QFileDialog::ShowDirsOnly);
  if (folder.isEmpty()) return std::nullopt;
  return folder.toStdString();
}

std::optional<std::string> TAppForm::chooseConfigFile() {
  // Only *.ini files are listed, starting from the dialog's default folder.
  const QString file = QFileDialog::getOpenFileName(this, "Open", QString(), "*.ini");
  if (file.isEmpty()) return std::nullopt;
  return file.toStdString();
}

void TAppForm::runHttpServiceWindow(HttpServiceController& progress) {
  ThttpServiceForm form(progress, this);
  form.runService();
}

std::unique_ptr<QueryWaitWindow> TAppForm::createTransferWaitWindow() {
  return std::make_unique<TExportWaitForm>(this);
}

void TAppForm::runAccessoryWait(ProcessController& wait) {
  TProcessForm form(wait, services_.messages, this);
  form.runProcess();
}

void TAppForm::selectRecords(const std::vector<ZIVDevice*>& records) {
  QItemSelection selection;
  for (const ZIVDevice* record : records) {
    // The row shows the record's new login state, then is selected.
    const int row = model_->refreshRow(record->macAddr);
    // Records whose MAC is no longer in the model are skipped, because refreshRow returns a
    // negative row for them. Each row that is found is selected across all its columns.
    if (row >= 0) selection.select(model_->index(row, 0), model_->index(row, model_->columnCount() - 1));
  }
  // ClearAndSelect replaces the old selection in one step, so an empty records list clears the
  // selection.
  DeviceListView_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void TAppForm::rebuildList() {
  // The columns are rebuilt from the customiser's chosen labels, then widths are applied to the
  // new columns.
  model_->rebuildWithUserColumns(customizeListForm_->chosenLabels());
  DeviceListView_->applyColumnWidths();
}

void TAppForm::refreshRow(const std::string& macText) { model_->refreshRow(macText); }

void TAppForm::markRow(const std::string& macText, DeviceListRowMark mark) { model_->markRow(macText, mark); }

void TAppForm::showRecord(ZIVDevice* record) { DynaForm_->showRecord(record); }

void TAppForm::showStatus(const std::string& text) { statusBar()->showMessage(QString::fromStdString(text)); }

void TAppForm::showWebKind(DeviceUrlKind kind) {
  // Only the action matching kind is checked, so the drop-down always shows one kind.
  actions_.WebAction->setChecked(kind == DeviceUrlKind::web);
  actions_.HttpsAction->setChecked(kind == DeviceUrlKind::https);
}

// Called through the enabling rules on every idle tick. Web and HTTPS share one flag, and the Web
// button is set directly because its main part is not bound to WebAction. Both Config submenus
// follow configMenus.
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
