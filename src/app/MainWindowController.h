#pragma once

// The main window's flows without the window: search, then the login pass
// over what was found, then the list; the enabling rules of the idle
// passes; what a click, a selection or a double click on the list does;
// Web, HTTPS and Telnet with the host entries they need; Refresh and
// Refresh All; the refusals of Unlock and Upgrade; and the device
// credential list of a management start, reloaded after a change of the
// utility password. It draws nothing: it tells its MainWindowView what to
// show, and the user's messages go to the services' message sink.
// Used on the window thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "access/DeviceCredentials.h"
#include "access/UtilityPasswordChangeController.h"
#include "app/DesktopServices.h"
#include "app/DeviceUrl.h"
#include "app/MainWindowRules.h"
#include "app/SearchExChoice.h"
#include "config_transfer/HttpClient.h"
#include "operations/AccessoryFlows.h"
#include "operations/LoginController.h"

class DirectedSearchController;
class MainWindowView;
class RefreshAction;
class WatchNetworkController;
class ZIVDevice;

class MainWindowController {
 public:
  // In a management start that is not search-only, loads custom.dat from
  // the program folder under the utility password, and (unless the
  // services bring their own) makes the hook that reloads it after a
  // change. Asks nothing of `view` until a command runs.
  MainWindowController(DesktopServices services, MainWindowView& view);
  ~MainWindowController();
  MainWindowController(const MainWindowController&) = delete;
  MainWindowController& operator=(const MainWindowController&) = delete;

  DesktopServices& services() { return services_; }
  // The device passwords the login pass gives; edited by the device
  // password dialog.
  DeviceCredentials& credentials() { return credentials_; }
  // For "Utility Login Options...": called once key.dat and custom.dat
  // hold the new password.
  const UtilityPasswordChangedHook& utilityPasswordChangedHook() const { return services_.onUtilityPasswordChanged; }

  // At the window's first show: whether the search starts on its own.
  bool searchesOnStart() const;

  // "Search": empties the panel and the list, runs the broadcast search
  // window, reports a search that no device answered, runs the login window
  // when something was found, then updates the list.
  void search();
  // What the login pass is given to decide every found record's password:
  // the credential list (empty passwords when search-only); none in a start
  // that is neither a management nor a search-only start.
  LoginController::PasswordResolver passwordResolver();
  // After a search or Refresh All: logs the count, rebuilds the list with
  // the user's columns, shows the count in the status line and warns of
  // devices that share an address. An empty table empties the list.
  void updateList();

  // One idle pass: the enabling rules and the unlock rule over the list's
  // selection, from the states the previous pass left.
  void applyEnablingRules();
  const CommandEnabling& enabling() const { return enabling_; }
  // Failures of opened URLs reported since the last pass, as warnings.
  void reportOpenFailures();

  // The panel shows the first selected row's record, or the top visible
  // row's when nothing is selected.
  void updatePanel();
  // A click (or an arrow key) on the list: a selected record without
  // pages is refreshed, otherwise the panel follows the selection.
  void listClicked();
  // The same, but only for the first selection change after a search or a
  // Refresh All.
  void listSelectionChanged();
  // A double click on exactly one selected row opens its web page (HTTP).
  void listDoubleClicked();

  // "HTTP" or "HTTPS": becomes what the Web button opens, then opens the
  // first selected record's address.
  void openWeb(DeviceUrlKind kind);
  // The Web button: HTTP or HTTPS, whichever was chosen last.
  void webButtonPressed();
  void openTelnet();

  // "Refresh": the one selected record.
  void refresh();
  // "Refresh All": refused while two rows share an address.
  void refreshAll();

  // "Search IP" and "Search Range": each becomes what Search Ex runs and
  // opens its dialog. "Search Ex": the one chosen last.
  void searchIp();
  void searchRange();
  void searchEx();
  const SearchExChoice& searchExChoice() const { return searchExChoice_; }

  // "Locate": the first selected device signals while its dialog is open.
  void locate();
  // "Unlock": after its refusals, the typed password for every selected
  // device; those that then log in end selected and shown unlocked.
  void unlock();

  // "Assign IP": the dialog of the one selected device, or the dialog of
  // several; a search follows when the dialog asked for one.
  void assignIp();

  // "Upgrade": after its refusal of shared addresses, the selected devices
  // become the upgrade list, the file dialog picks the ROM file, the
  // upgrade window runs, and after its "Reboot" the reboot countdown, with
  // a search when it runs out.
  void upgrade();
  // "Export": the choice dialog; several devices go through
  // multiDeviceConfiguration into a folder, one device into a folder with a
  // wait window and a message, or into the XRD-07 accessory.
  void exportConfig();
  // "Import": the choice dialog, then the file (or what the XRD-07
  // accessory holds) into the first selected device only.
  void importConfig();
  // The selected devices' jobs of `op` (TransferOp) into a chosen folder,
  // under the progress window.
  void multiDeviceConfiguration(std::uint16_t op);

  // "Manage": before the console opens, the main window lets go of every
  // device (the adapters are read again, the panel and the list emptied,
  // every channel and device thread stopped, the main table cleared); after
  // it has closed, the main table is cleared again.
  void releaseDevicesForManagement();
  void afterManagement();

  // "Watch network": on, the main list follows the network in the
  // background (see WatchNetworkController); off, it stays as it is. It is
  // switched off before the management console opens and at close.
  void watchNetwork(bool on);
  bool watchingNetwork() const;
  // Once a second from the window's timer, while no other command's window
  // is open.
  void watchTick();
  // The watch while it exists (it is made when first switched on); null before.
  const WatchNetworkController* networkWatch() const { return watch_.get(); }

  // Commands whose windows come with later versions say so.
  void notYetAvailable(const std::string& command);

  // The window closes: nothing may point at a record once the table is
  // cleared, then the program's threads end.
  void close();

 private:
  // The record of the first selected row (of the only one when
  // `exactlyOne`), or null.
  ZIVDevice* selectedDevice(bool exactlyOne) const;
  void refreshOrShowSelected();
  void refreshDevice(ZIVDevice& record);
  void openSelected(DeviceUrlKind kind);
  // The records of the selected rows, in list order.
  std::vector<ZIVDevice*> selectedDevices() const;
  // What every web client of a transfer is given.
  WebClientContext webClientContext() const;
  // The folder dialog with its refusals: none when cancelled, empty or not
  // chosen.
  std::optional<std::string> chooseFolder();
  // The transfer run of `op` over `devices` into `path`, under the progress
  // window.
  void runTransfers(const std::vector<ZIVDevice*>& devices, std::uint16_t op, const std::string& path,
                    bool routeMode);
  // The XRD-07 route: the device's configuration into the export buffer
  // file (off the window thread, with the wait window), then onto the
  // accessory on `port`; and the accessory's configuration into `file`.
  // Each ends in its message.
  void exportToAccessory(ZIVDevice& device, const std::string& port);
  bool importFromAccessory(const std::string& port, const std::string& file);
  AccessoryRoute accessoryRoute(const std::string& port);

  DesktopServices services_;
  MainWindowView& view_;
  // The device passwords of a management start; otherwise only the default.
  DeviceCredentials credentials_;
  std::unique_ptr<RefreshAction> refresh_;
  std::unique_ptr<DirectedSearchController> directed_;
  std::unique_ptr<WatchNetworkController> watch_;
  SearchExChoice searchExChoice_;
  CommandEnabling enabling_;
  DeviceUrlKind webKind_ = DeviceUrlKind::web;
  // The next selection change after a search or Refresh All follows the
  // selection (the list was rebuilt under it).
  bool fullRefresh_ = true;
};
