#pragma once

// What the main window's flows ask of the window that shows them: the
// modal progress windows, the device list and its selection, the
// information panel, the status line and the commands' enabled states.
// The desktop's main window implements it; tests implement it without a
// screen.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/DeviceListRows.h"
#include "app/DeviceUrl.h"
#include "app/DirectedSearchView.h"
#include "app/MainWindowRules.h"

class AssignIpController;
class DirectedSearchController;
class HttpServiceController;
class ImportExportChoice;
class LocateController;
class MultiAssignIpController;
class ProcessController;
class QueryWaitWindow;
class RebootWaitController;
class SearchExChoice;
class UnlockController;
class UpgradeController;
class ZIVDevice;

// The search and login progress windows, the list's rows, focus, append,
// clear and update come with the directed search's view.
class MainWindowView : public DirectedSearchView {
 public:
  // "Search IP" and "Search Range": their dialogs over `search`, shown
  // modally; each returns once its dialog has closed.
  virtual void runSearchIpWindow(DirectedSearchController& search) = 0;
  virtual void runSearchRangeWindow(DirectedSearchController& search) = 0;
  // The check marks of the Search IP / Search Range items of the three menus.
  virtual void showSearchExChoice(const SearchExChoice& choice) = 0;
  // Locate's dialog over `locate`: starts the signal, shows it modally and
  // stops it again on closing.
  virtual void runLocateWindow(LocateController& locate) = 0;
  // Unlock's dialog and then its processing window; true when every device
  // ended logged in.
  virtual bool runUnlockWindow(UnlockController& unlock) = 0;
  // Selects exactly the rows of `records` and shows their current state.
  virtual void selectRecords(const std::vector<ZIVDevice*>& records) = 0;

  // "Upgrade": the ROM file chosen in the file dialog, none after Cancel.
  virtual std::optional<std::string> chooseFirmwareFile() = 0;
  // The upgrade window over `upgrade`, shown modally until it ends.
  virtual void runUpgradeWindow(UpgradeController& upgrade) = 0;
  // The reboot countdown over `wait`, shown modally until it ends.
  virtual void runRebootWait(RebootWaitController& wait) = 0;

  // "Export" and "Import": the choice dialog set up for `choice`'s
  // direction, shown modally; the user's choice lands in `choice`. False
  // unless it closed with OK.
  virtual bool runImportExportChoice(ImportExportChoice& choice) = 0;
  // The export's folder dialog: the folder, none after Cancel.
  virtual std::optional<std::string> chooseExportFolder() = 0;
  // The import's file dialog ("*.ini"): the file, none after Cancel.
  virtual std::optional<std::string> chooseConfigFile() = 0;
  // The transfer progress window over `progress`, shown modally until it
  // closes.
  virtual void runHttpServiceWindow(HttpServiceController& progress) = 0;
  // The accessory transfer's wait window ("Accessing to XRD-07. Please
  // wait...") over `wait`, shown modally until it ends.
  virtual void runAccessoryWait(ProcessController& wait) = 0;
  // A new wait window for the export of one device.
  virtual std::unique_ptr<QueryWaitWindow> createTransferWaitWindow() = 0;

  // A new wait window for Refresh and Refresh All.
  virtual std::unique_ptr<QueryWaitWindow> createQueryWaitWindow() = 0;
  // The IP dialog of one device, and of several, over their controllers,
  // shown modally; each returns once its dialog has closed.
  virtual void runAssignIp(AssignIpController& assign) = 0;
  virtual void runMultiAssignIp(MultiAssignIpController& assign) = 0;

  // The selected rows, in list order.
  virtual std::vector<int> selectedRows() const = 0;
  // How many rows the list shows (a filter may hide some of listRows()).
  virtual std::size_t shownRowCount() const { return listRows().rowCount(); }
  // The row at the top of the visible area, or -1 for an empty list.
  virtual int firstVisibleRow() const = 0;
  // Rebuilds the list from the main table with the user's column set.
  virtual void rebuildList() = 0;
  // Fills the row of `macText` again from its record.
  virtual void refreshRow(const std::string& macText) = 0;
  // Gives the row of `macText` the watch mark it is drawn with; none when
  // there is no such row.
  virtual void markRow(const std::string& macText, DeviceListRowMark mark) = 0;

  // The information panel shows the record's pages; null empties it.
  virtual void showRecord(ZIVDevice* record) = 0;
  virtual void showStatus(const std::string& text) = 0;
  virtual void setCommandEnabling(const CommandEnabling& enabling) = 0;
  // The Web button's drop-down marks which of HTTP and HTTPS it opens.
  virtual void showWebKind(DeviceUrlKind kind) = 0;
};
