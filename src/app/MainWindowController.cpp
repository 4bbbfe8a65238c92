/*
 * Carries out the main window's commands. A handler reads the selection from the view, resolves
 * rows to registry records through DeviceListRows, builds a short-lived controller for the
 * operation, runs its modal window through the view, and reports the outcome through the message
 * sink. Four parts live as long as the controller: the device credentials loaded at construction,
 * the refresh action, the directed-search controller and a network watch created on first use.
 * Several commands end with a new broadcast search, which replaces the records that the list and
 * the controllers borrow.
 */
#include "app/MainWindowController.h"

#include "app/AppSettings.h"
#include "app/DeviceListRows.h"
#include "app/DirectedSearchController.h"
#include "app/ImportExportChoice.h"
#include "app/MainWindowView.h"
#include "app/ProgramRuntime.h"
#include "app/WatchNetworkController.h"
#include "common/MessageSink.h"
#include "common/StringTable.h"
#include "config_transfer/ConfigBufferFiles.h"
#include "config_transfer/TransferSteps.h"
#include "device/ZIVDevice.h"
#include "discovery/SearchController.h"
#include "operations/AssignIpController.h"
#include "operations/ChannelUpgradeOps.h"
#include "operations/ConfigTransferRun.h"
#include "operations/HostEntries.h"
#include "operations/HttpServiceController.h"
#include "operations/LocateController.h"
#include "operations/MultiAssignIpController.h"
#include "operations/QueryWaitWindow.h"
#include "operations/RebootWaitController.h"
#include "operations/RefreshAction.h"
#include "operations/SingleExport.h"
#include "operations/UnlockController.h"
#include "operations/UpgradeController.h"
#include "platform/DesktopOpener.h"
#include "registry/DeviceRegistry.h"

namespace {

using Guard = platform::LockWithEntryCounter::Guard;

bool hasPages(const ZIVDevice& record) {
  // Reads dynaInfo under the record's info lock. An empty dynaInfo tells refreshOrShowSelected
  // that the record has not been queried yet.
  Guard guard(record.infoLock);
  return !record.dynaInfo.empty();
}

std::string addressOf(const ZIVDevice& record) {
  // deviceIp is copied under the info lock, so the URL is built from one reading of the address.
  Guard guard(record.infoLock);
  return record.deviceIp;
}

}  // namespace

MainWindowController::MainWindowController(DesktopServices services, MainWindowView& view)
    : services_(std::move(services)), view_(view) {
  // The default password is taken in every mode. The custom credential file is read only when
  // management is on and the program is not search-only.
  credentials_.defaultDevicePassword = services_.manager.defaultDevicePassword();
  if (services_.managementEnabled && !services_.searchOnly) {
    const std::filesystem::path credentialFile = services_.programFolder / kDeviceCredentialFileName;
    loadDeviceCredentials(credentialFile, services_.scramblingKey, services_.utilityPassword, credentials_);
    // A callback the services already supply is kept as it is. The one made here captures this, so
    // it must not run after the controller is destroyed.
    if (!services_.onUtilityPasswordChanged) {
      // The change has rewritten custom.dat with key.dat; the list in memory follows.
      services_.onUtilityPasswordChanged = [this, credentialFile](const std::string& newPassword) {
        loadDeviceCredentials(credentialFile, services_.scramblingKey, newPassword, credentials_);
      };
    }
  }
  // The refresh action gets a factory rather than a window, so a wait window is made through the
  // view only when a refresh asks for one.
  refresh_ = std::make_unique<RefreshAction>(services_.manager, services_.dispatcher, services_.messages,
                                             [this] { return view_.createQueryWaitWindow(); });
  // passwordResolver() is called once here, so directed searches resolve passwords by the same
  // rule as search().
  directed_ = std::make_unique<DirectedSearchController>(services_.manager, services_.runtime.sending(),
                                                         services_.runtime.receiving(), services_.settings,
                                                         services_.messages, view_, passwordResolver());
}

MainWindowController::~MainWindowController() = default;

bool MainWindowController::searchesOnStart() const {
  // In search-only mode there is never a search at start, whatever the stored setting says.
  return !services_.searchOnly && AppSettings::readSearchOnStart(services_.settingsStore);
}

// --- Search, login, list ---------------------------------------------------------

void MainWindowController::search() {
  SearchController search(services_.manager, services_.runtime.sending(), services_.runtime.receiving(),
                          services_.settings.retryCount, services_.settings.retryIntervalMs);
  // The panel and the list are emptied before the broadcast search begins, so neither one shows a
  // record while the search runs.
  view_.showRecord(nullptr);
  view_.clearList();
  search.beginBroadcastSearch();
  view_.runSearch(search);
  search.endBroadcastSearch();
  // To the log and the status line (the problem listener).
  if (const std::string notice = search.noReplyNotice(); !notice.empty()) services_.manager.reportProblem(notice);

  // The login runs only when mainTable has a record. fullRefresh_ is set either way, so the next
  // selection change after the rebuild refreshes or shows the selected row.
  if (services_.manager.count(DeviceTableId::main) > 0) {
    LoginController login(services_.manager, DeviceTableId::main, passwordResolver());
    view_.runLogin(login);
  }
  fullRefresh_ = true;
  updateList();
}

LoginController::PasswordResolver MainWindowController::passwordResolver() {
  // Case by case: searchOnly gives a resolver, management gives a resolver, and neither gives an
  // empty one. In search-only mode credentials_ holds only the default password, because the file
  // is never loaded.
  if (!services_.searchOnly && !services_.managementEnabled) return {};
  return [this](DeviceTable& table) { resolveDevicePasswords(table, credentials_, services_.searchOnly); };
}

void MainWindowController::updateList() {
  const std::size_t count = services_.manager.count(DeviceTableId::main);
  // The count is logged even when it is zero. Zero only empties the list: there is no rebuild, no
  // rebaseline, no status text and no duplicate check.
  services_.manager.activityLog().writeRecord("********", "Amount of Search Device: " + std::to_string(count));
  if (count == 0) {
    view_.clearList();
    return;
  }
  view_.rebuildList();
  // The list shows the table as it is now: the watch goes on from there.
  if (watch_) watch_->rebaseline();
  view_.showStatus(std::to_string(count) + " ZIV devices");
  // The check runs over every rebuilt row. It only warns, and the list keeps all its rows.
  if (view_.listRows().hasDuplicateIpInAllRows()) {
    services_.messages.warning(stringResource(StringId::duplicateIpDetected));
  }
}

// --- Enabling rules ----------------------------------------------------------------

void MainWindowController::applyEnablingRules() {
  const DeviceListRows& rows = view_.listRows();
  // The state is built anew each time. apply also receives the previous enabling_, and its result
  // is both stored and pushed to the view.
  MainWindowState state;
  state.managementEnabled = services_.managementEnabled;
  state.searchOnly = services_.searchOnly;
  state.rowCount = view_.shownRowCount();
  state.selected = rows.selectionStates(view_.selectedRows());
  enabling_ = MainWindowRules::apply(state, enabling_);
  view_.setCommandEnabling(enabling_);
}

void MainWindowController::reportOpenFailures() {
  // Each failure the opener has collected is shown as a separate warning.
  for (const std::string& failure : services_.opener.takeFailures()) services_.messages.warning(failure);
}

// --- Selection, panel and list events ------------------------------------------------

ZIVDevice* MainWindowController::selectedDevice(bool exactlyOne) const {
  const std::vector<int> selected = view_.selectedRows();
  // With exactlyOne, two or more selected rows give null. Otherwise the first selected row is
  // used, and a row whose record has left mainTable also gives null.
  if (selected.empty() || (exactlyOne && selected.size() != 1)) return nullptr;
  return view_.listRows().deviceOfRow(selected.front());
}

void MainWindowController::updatePanel() {
  const std::vector<int> selected = view_.selectedRows();
  // With nothing selected, the panel follows the first visible row. A row below 0 (nothing
  // visible) clears the panel.
  const int row = selected.empty() ? view_.firstVisibleRow() : selected.front();
  view_.showRecord(row < 0 ? nullptr : view_.listRows().deviceOfRow(row));
}

void MainWindowController::refreshOrShowSelected() {
  ZIVDevice* record = selectedDevice(false);
  // A record without pages is queried first. With several rows selected, refresh() finds no single
  // record and returns, so the panel is left as it was.
  if (record != nullptr && !hasPages(*record)) {
    refresh();
  } else {
    updatePanel();
  }
}

void MainWindowController::listClicked() { refreshOrShowSelected(); }

void MainWindowController::listSelectionChanged() {
  // Only the first selection change after a full search or Refresh All acts here; clicks go
  // through listClicked instead.
  if (!fullRefresh_) return;
  refreshOrShowSelected();
  fullRefresh_ = false;
}

void MainWindowController::listDoubleClicked() {
  // A double-click always opens plain web. Through openWeb it also makes web the kind the button
  // repeats.
  if (view_.selectedRows().size() == 1) openWeb(DeviceUrlKind::web);
}

// --- Web, HTTPS, Telnet ----------------------------------------------------------------

void MainWindowController::openSelected(DeviceUrlKind kind) {
  ZIVDevice* record = selectedDevice(false);
  if (record == nullptr) return;
  // The connection must reach this device even when its address is shared.
  removeEntries(*record, services_.manager);
  installEntries(*record, services_.manager);
  // openDeviceUrl refuses an address that is not IPv4 and gives its own reason. Every failure
  // reaches the user as a warning.
  if (const platform::Result opened = openDeviceUrl(services_.opener, kind, addressOf(*record)); !opened) {
    services_.messages.warning(opened.reason());
  }
}

void MainWindowController::openWeb(DeviceUrlKind kind) {
  // The kind is remembered so that webButtonPressed repeats the last web or HTTPS choice. Telnet
  // calls openSelected directly and leaves this unchanged.
  webKind_ = kind;
  view_.showWebKind(kind);
  openSelected(kind);
}

void MainWindowController::webButtonPressed() { openWeb(webKind_); }

void MainWindowController::openTelnet() { openSelected(DeviceUrlKind::telnet); }

// --- Refresh ---------------------------------------------------------------------------

void MainWindowController::refresh() {
  ZIVDevice* record = selectedDevice(true);
  if (record == nullptr) return;
  refreshDevice(*record);
}

void MainWindowController::refreshDevice(ZIVDevice& record) {
  std::string mac;
  {
    // The MAC is read under the info lock before the refresh. The row is then found again by that
    // key after the refresh and the panel update.
    Guard guard(record.infoLock);
    mac = record.macAddr;
  }
  refresh_->refresh(record);
  updatePanel();
  view_.refreshRow(mac);
}

void MainWindowController::refreshAll() {
  // Refresh All is refused outright when any two rows share an address, and no record is queried.
  if (view_.listRows().hasDuplicateIpInAllRows()) {
    services_.messages.warning(stringResource(StringId::refreshAllDuplicateIp));
    return;
  }
  // The panel lets go of its record before every record is refreshed. fullRefresh_ then makes the
  // rebuilt list act on its first selection change.
  view_.showRecord(nullptr);
  refresh_->refreshAll();
  fullRefresh_ = true;
  updateList();
}

// --- Directed search ---------------------------------------------------------------

void MainWindowController::searchIp() {
  // The choice is recorded so that searchEx later repeats this kind. Both windows share the one
  // directed_ controller.
  searchExChoice_.searchIpChosen();
  view_.showSearchExChoice(searchExChoice_);
  view_.runSearchIpWindow(*directed_);
}

void MainWindowController::searchRange() {
  searchExChoice_.searchRangeChosen();
  view_.showSearchExChoice(searchExChoice_);
  view_.runSearchRangeWindow(*directed_);
}

void MainWindowController::searchEx() {
  // The kind that searchExChoice_ reports decides the window; any kind other than byAddress runs
  // the range search.
  if (searchExChoice_.searchExRuns() == DirectedSearchKind::byAddress) {
    searchIp();
  } else {
    searchRange();
  }
}

// --- Locate and unlock -------------------------------------------------------------

void MainWindowController::locate() {
  ZIVDevice* record = selectedDevice(false);
  // With several rows selected, Locate acts on the first one only.
  if (!record) return;
  LocateController locate(*record, services_.manager);
  view_.runLocateWindow(locate);
}

void MainWindowController::unlock() {
  const std::vector<int> selected = view_.selectedRows();
  if (selected.empty()) return;
  std::vector<ZIVDevice*> records;
  for (int row : selected) {
    // Rows whose record has gone are skipped. mayOpen can refuse with its own message, and only a
    // window that returns true leads to selecting the wait list's records.
    if (ZIVDevice* record = view_.listRows().deviceOfRow(row)) records.push_back(record);
  }
  UnlockController unlock(services_.manager, records);
  if (!unlock.mayOpen(services_.messages)) return;
  if (view_.runUnlockWindow(unlock)) view_.selectRecords(unlock.waitList());
}

// --- Assign IP ---------------------------------------------------------------------------

void MainWindowController::assignIp() {
  const std::vector<int> selected = view_.selectedRows();
  if (selected.empty()) return;
  bool searchAfter = false;
  // The dialog, and the duplicate-address worker of the multi dialog, are
  // gone before the search replaces the records they borrow.
  if (selected.size() == 1) {
    ZIVDevice* record = view_.listRows().deviceOfRow(selected.front());
    // A single selected row whose record has gone ends the command: no dialog and no search.
    if (record == nullptr) return;
    AssignIpController assign(*record, services_.manager);
    view_.runAssignIp(assign);
    searchAfter = assign.searchRequested();
  } else {
    std::vector<ZIVDevice*> records;
    for (const int row : selected) {
      if (ZIVDevice* record = view_.listRows().deviceOfRow(row)) records.push_back(record);
    }
    // Rows whose record has gone are left out, so the multi dialog can receive fewer records than
    // there were selected rows.
    MultiAssignIpController assign(services_.manager, std::move(records));
    view_.runMultiAssignIp(assign);
    searchAfter = assign.searchRequested();
  }
  if (searchAfter) search();
}

// --- Upgrade -----------------------------------------------------------------------------

void MainWindowController::upgrade() {
  const std::vector<int> selected = view_.selectedRows();
  if (selected.empty()) return;
  // The duplicate check looks only at the selected rows, and it runs before any record is touched.
  if (view_.listRows().hasDuplicateIp(selected)) {
    services_.messages.warning(stringResource(StringId::upgradeDuplicateIp));
    return;
  }
  std::vector<ZIVDevice*> records;
  for (const int row : selected) {
    ZIVDevice* record = view_.listRows().deviceOfRow(row);
    if (record == nullptr) continue;
    // Both timeouts are copied from the settings onto each record before it joins the upgrade
    // list.
    record->progressTimeout = services_.settings.connectionTimeoutSeconds;
    record->upgradeTimeout = services_.settings.upgradeTimeoutSeconds;
    records.push_back(record);
  }
  FirmwareUpgradeState& firmware = services_.runtime.firmwareUpgrade();
  {
    std::lock_guard hold(firmware.upgradeListLock);
    // The list is published before the file is chosen, and it is cleared whether or not a file was
    // chosen.
    firmware.upgradeList = records;
  }
  const std::optional<std::string> file = view_.chooseFirmwareFile();
  bool rebooted = false;
  if (file) {
    ChannelUpgradeOps devices(services_.manager);
    UpgradeController upgrade(services_.manager, firmware, *file, devices);
    view_.runUpgradeWindow(upgrade);
    // Only an engaged true counts as rebooted; false, or no result at all, skips the reboot wait.
    rebooted = upgrade.result() == std::optional<bool>(true);
  }
  {
    // The records may leave the table with the next search.
    std::lock_guard hold(firmware.upgradeListLock);
    firmware.upgradeList.clear();
  }
  if (!rebooted) return;
  RebootWaitController wait;
  view_.runRebootWait(wait);
  // The reboot wait can ask for a new search, which runs only after the wait window has closed.
  if (wait.searchRequested()) search();
}

// --- Configuration export and import ---------------------------------------------------

std::vector<ZIVDevice*> MainWindowController::selectedDevices() const {
  std::vector<ZIVDevice*> devices;
  for (const int row : view_.selectedRows()) {
    if (ZIVDevice* record = view_.listRows().deviceOfRow(row)) devices.push_back(record);
  }
  return devices;
}

WebClientContext MainWindowController::webClientContext() const {
  WebClientContext context;
  // This is a pointer to the registry's lastGoodPasswords, so every transfer started from the
  // context reaches the same store.
  context.lastGoodPasswords = &services_.manager.lastGoodPasswords;
  context.form.userName = services_.settings.webUserName;
  context.form.password = services_.settings.webFormPassword;
  context.exchangeDeadline = std::chrono::seconds(services_.settings.webDeadlineSeconds);
  return context;
}

std::optional<std::string> MainWindowController::chooseFolder() {
  // What the folder dialog answers when OK was pressed with nothing chosen.
  static constexpr char kNothingChosen[] = "STR_NO_SELECT";
  std::optional<std::string> folder = view_.chooseExportFolder();
  // A cancelled dialog and the nothing-chosen answer both return quietly. Only an empty folder
  // text gets a warning.
  if (!folder || *folder == kNothingChosen) return std::nullopt;
  if (folder->empty()) {
    services_.messages.warning(stringResource(StringId::selectOneFolder));
    return std::nullopt;
  }
  return folder;
}

void MainWindowController::runTransfers(const std::vector<ZIVDevice*>& devices, std::uint16_t op,
                                        const std::string& path, bool routeMode) {
  ConfigTransferRun run(services_.manager, webClientContext());
  // When the run cannot start, the reason is shown and no progress window opens.
  if (const platform::Result started = run.start(devices, op, path, routeMode); !started) {
    services_.messages.warning("The transfer could not start: " + started.reason());
    return;
  }
  // The window's mode follows op: exportConfig gives the export mode, and any other op gives the
  // import mode.
  HttpServiceController progress(run.jobs(), op == TransferOp::exportConfig
                                                        ? HttpServiceController::kExportMode
                                                        : HttpServiceController::kImportMode);
  view_.runHttpServiceWindow(progress);
  // A window closed while jobs were queued ends them as "Stop" would.
  progress.stop();
  run.finish();
}

void MainWindowController::multiDeviceConfiguration(std::uint16_t op) {
  const std::vector<ZIVDevice*> devices = selectedDevices();
  if (devices.empty()) return;
  const std::optional<std::string> folder = chooseFolder();
  if (!folder) return;
  // The route mode is on when any two selected rows share an address.
  runTransfers(devices, op, *folder, view_.listRows().hasDuplicateIp(view_.selectedRows()));
}

void MainWindowController::exportConfig() {
  const std::vector<ZIVDevice*> devices = selectedDevices();
  if (devices.empty()) {
    services_.messages.warning(stringResource(StringId::selectOneDevice));
    return;
  }
  ImportExportChoice choice(ImportExportChoice::Direction::exportConfig);
  if (!view_.runImportExportChoice(choice)) return;
  const bool toAccessory = choice.target == ImportExportChoice::Target::xrd07;
  // The accessory takes exactly one device. Several devices go to multiDeviceConfiguration, which
  // reads the selection again and asks for its own folder.
  if (toAccessory && devices.size() > 1) {
    services_.messages.warning(stringResource(StringId::xrd07OneDeviceOnly));
    return;
  }
  if (devices.size() > 1) {
    multiDeviceConfiguration(TransferOp::exportConfig);
    return;
  }
  ZIVDevice& device = *devices.front();
  if (toAccessory) {
    exportToAccessory(device, choice.port);
    return;
  }
  const std::optional<std::string> folder = chooseFolder();
  if (!folder) return;
  std::unique_ptr<QueryWaitWindow> window = view_.createTransferWaitWindow();
  // The file name comes from exportFileName(device) inside the chosen folder.
  const std::filesystem::path file = std::filesystem::path(*folder) / exportFileName(device);
  switch (runSingleExport(device, file, webClientContext(), *window, services_.dispatcher)) {
    case SingleExportOutcome::loginFailed:
      services_.messages.warning(stringResource(StringId::webLoginFailed));
      break;
    case SingleExportOutcome::exportFailed:
      services_.messages.warning(stringResource(StringId::exportFailed));
      break;
    case SingleExportOutcome::exported:
      services_.messages.information(stringResource(StringId::exportSucceeded));
      break;
  }
}

void MainWindowController::importConfig() {
  const std::vector<ZIVDevice*> devices = selectedDevices();
  if (devices.empty()) {
    services_.messages.warning(stringResource(StringId::selectOneDevice));
    return;
  }
  ImportExportChoice choice(ImportExportChoice::Direction::importConfig);
  if (!view_.runImportExportChoice(choice)) return;
  std::optional<std::string> file;
  if (choice.target == ImportExportChoice::Target::xrd07) {
    // An accessory import first fills the buffer file in the program folder. That path then
    // becomes the file to import, and a failed read stops before any transfer.
    file = importBufferFile(services_.programFolder).string();
    if (!importFromAccessory(choice.port, *file)) return;
  } else {
    file = view_.chooseConfigFile();
    if (!file) return;
  }
  // Only the first selected device takes the file.
  runTransfers({devices.front()}, TransferOp::importConfig, *file,
               view_.listRows().hasDuplicateIp(view_.selectedRows()));
}

AccessoryRoute MainWindowController::accessoryRoute(const std::string& port) {
  AccessoryRoute route;
  const Xrd07Settings settings = services_.settings.xrd07;
  // The port and a copy of the XRD-07 settings are captured by value, so the link maker does not
  // depend on this function's locals.
  route.makeLink = [port, settings] { return std::make_unique<Xrd07>(port, settings); };
  route.showWait = [this](ProcessController& wait) { view_.runAccessoryWait(wait); };
  return route;
}

void MainWindowController::exportToAccessory(ZIVDevice& device, const std::string& port) {
  const std::filesystem::path buffer = exportBufferFile(services_.programFolder);
  std::unique_ptr<QueryWaitWindow> window = view_.createTransferWaitWindow();
  const SingleExportOutcome outcome = runSingleExport(device, buffer, webClientContext(), *window, services_.dispatcher);
  // The web side's wait window is destroyed before the serial step shows its own wait through
  // accessoryRoute.
  window.reset();
  // A failed web side never opens the port.
  if (outcome == SingleExportOutcome::loginFailed) {
    services_.messages.warning(stringResource(StringId::webLoginFailed));
    return;
  }
  if (outcome == SingleExportOutcome::exportFailed) {
    services_.messages.warning(stringResource(StringId::exportFailed));
    return;
  }
  std::string failure;
  // writeToAccessory fills failure with the text the user sees.
  if (!::writeToAccessory(buffer, accessoryRoute(port), failure)) {
    services_.messages.warning(failure);
    return;
  }
  services_.messages.information(stringResource(StringId::exportSucceeded));
}

bool MainWindowController::importFromAccessory(const std::string& port, const std::string& file) {
  std::string failure;
  // The :: prefix calls the free function, not this member of the same name.
  if (::importFromAccessory(file, accessoryRoute(port), failure)) return true;
  services_.messages.warning(failure);
  return false;
}

// --- Management console -------------------------------------------------------------------

void MainWindowController::releaseDevicesForManagement() {
  // The console uses the search threads in its own way.
  watchNetwork(false);
  // The order is watch off, adapters refreshed, panel and list emptied, then the records' work
  // stopped and mainTable cleared, so nothing shown still borrows a record when it is cleared.
  services_.manager.refreshAdapters();
  view_.showRecord(nullptr);
  view_.clearList();
  services_.manager.stopDeviceWorkOfAllRecords();
  services_.manager.clear(DeviceTableId::main);
}

// mainTable is emptied again after the console.
void MainWindowController::afterManagement() { services_.manager.clear(DeviceTableId::main); }

// --- Watch network -------------------------------------------------------------------------

void MainWindowController::watchNetwork(bool on) {
  // Turning off a watch that was never created returns here, since watchingNetwork() is false. So
  // watch_->stop() below is only reached with a running watch.
  if (on == watchingNetwork()) return;
  if (!on) {
    watch_->stop();
    return;
  }
  if (!watch_) {
    // The watch is created once and reused by later starts. Its interval is read from the settings
    // only at creation.
    watch_ = std::make_unique<WatchNetworkController>(services_.manager, services_.runtime.sending(), view_,
                                                      services_.settings.watchIntervalSeconds);
  }
  watch_->start();
}

bool MainWindowController::watchingNetwork() const { return watch_ && watch_->running(); }

void MainWindowController::watchTick() {
  // A tick that comes before any watch has been created is ignored.
  if (watch_) watch_->tick();
}

// --- Commands whose windows come with later versions -------------------------------------

void MainWindowController::notYetAvailable(const std::string& command) {
  services_.messages.information(command + " is not available in this version of the program.");
}

// --- Close -------------------------------------------------------------------------------

void MainWindowController::close() {
  // The watch stops and the panel and list let go of their records before the runtime closes.
  watchNetwork(false);
  view_.showRecord(nullptr);
  view_.clearList();
  services_.runtime.close();
}
