/*
 * Drives the upgrade list. show() checks the firmware file and builds one row per device of
 * upgradeList. It connects each device, sets every one to waitingForPort and requests a port for
 * up to kMostTransfers of them. Each tick() copies every record's atomic state into its row, sends
 * size and progress queries, updates the status texts and the Reboot rule, then lets schedule()
 * fill free transfer slots. Slot counting and scheduling use the row states read at the last tick.
 * Reboot and Cancel stop the timer and set result_.
 */
#include "operations/UpgradeController.h"

#include <algorithm>
#include <mutex>

#include "common/MessageSink.h"
#include "common/StringTable.h"
#include "device/FirmwareUpgradeRequests.h"
#include "device/ZIVDevice.h"
#include "registry/DeviceRegistry.h"
#include "operations/FirmwareTransfer.h"
#include "operations/FirmwareUpgradeState.h"
#include "operations/UpgradeDeviceOps.h"

namespace {

using Guard = platform::LockWithEntryCounter::Guard;
using namespace UpgradeState;

}  // namespace

UpgradeController::UpgradeController(DeviceRegistry& manager, FirmwareUpgradeState& upgrade, std::string firmwarePath,
                                     UpgradeDeviceOps& ops)
    : manager_(manager), upgrade_(upgrade), firmwarePath_(std::move(firmwarePath)), ops_(ops) {}

bool UpgradeController::show(MessageSink& messages) {
  const FirmwareFileCheck file = checkFirmwareFile(firmwarePath_);
  if (file.status != FirmwareFileCheck::Status::ok) {
    messages.warning(stringResource(file.status == FirmwareFileCheck::Status::tooLarge ? StringId::firmwareFileTooLarge
                                                                                       : StringId::fileDoesNotExist));
    // The result is set to Cancel even though the window does not open.
    result_ = false;
    return false;
  }
  firmwareSize_ = file.size;

  std::vector<ZIVDevice*> devices;
  {
    std::lock_guard hold(upgrade_.upgradeListLock);
    // The list is copied under its lock; each record's own fields are read under its infoLock.
    devices = upgrade_.upgradeList;
  }
  rows_.clear();
  for (ZIVDevice* record : devices) {
    UpgradeRow row;
    row.record = record;
    // Rows are numbered from 1 in list order.
    row.number = std::to_string(rows_.size() + 1);
    {
      Guard guard(record->infoLock);
      row.modelName = record->modelName;
      row.deviceIp = record->deviceIp;
      row.macAddr = record->macAddr;
    }
    row.status = stringResource(StringId::upgradeInitial);
    rows_.push_back(std::move(row));
    // Upgrade commands still pending from earlier are forgotten before the device is connected.
    forgetPendingUpgradeCommands(*record);
    ops_.connect(*record);
  }
  upgrade_.firmwareSize = firmwareSize_;
  upgrade_.firmwarePath = firmwarePath_;

  // Every device waits for a data port; the first ten ask for one now.
  {
    std::lock_guard hold(upgrade_.upgradeListLock);
    int asked = 0;
    // With 14 devices, rows 1 to 10 are requested now, and rows 11 to 14 wait for schedule() on a
    // later tick.
    for (UpgradeRow& row : rows_) {
      row.record->upgradeState = waitingForPort;
      row.state = waitingForPort;
      if (asked < kMostTransfers) {
        requestUpgrade(row);
        ++asked;
      }
    }
  }
  timerRunning_ = true;
  return true;
}

void UpgradeController::requestUpgrade(UpgradeRow& row) {
  row.requested = true;
  // The tick of the request is kept so that requestIsStale can tell when to send it again.
  row.requestTick = ticks_;
  ops_.requestUpgrade(*row.record, firmwareSize_);
}

void UpgradeController::tick() {
  // After Reboot or Cancel, ticks do nothing, so no further queries go out.
  if (!timerRunning_) return;
  for (UpgradeRow& row : rows_) {
    ZIVDevice& record = *row.record;
    ops_.checkTimeouts(record);
    const UpgradeSnapshot snapshot{record.upgradeState.load(), record.bytesSent.load(), firmwareSize_,
                                   record.upgradeProgress.load()};
    row.state = snapshot.state;
    // A sent file is asked after, and shown, on every fourth tick.
    const bool sizeQueryTick = ticks_ % 4 == 0;
    if (snapshot.state == fileSent && sizeQueryTick) ops_.querySize(record);
    if (snapshot.state == writing) {
      // Progress queries stop once the device reports 100.
      if (snapshot.progress != 100) ops_.queryProgress(record);
      // The slower interval is never set back in this file, so it stays once any device has
      // written.
      intervalMs_ = kWritingIntervalMs;
    }
    // Between query ticks, a fileSent row keeps its previous status text.
    if (snapshot.state != fileSent || sizeQueryTick) showState(row, snapshot);
  }
  rebootEnabled_ = ::rebootEnabled(itemStates());
  schedule();
  // The counter advances after schedule(), so requests sent in this tick record this tick's
  // number.
  ++ticks_;
}

void UpgradeController::askSentFilesNow() {
  if (!timerRunning_) return;
  for (UpgradeRow& row : rows_) {
    // Each row is queried this way at most once; later size queries keep the every-fourth-tick
    // rhythm.
    if (row.sizeAskedAtOnce || row.record->upgradeState.load() != fileSent) continue;
    row.sizeAskedAtOnce = true;
    ops_.querySize(*row.record);
    row.state = fileSent;
    showState(row, {fileSent, row.record->bytesSent.load(), firmwareSize_, row.record->upgradeProgress.load()});
  }
}

void UpgradeController::showState(UpgradeRow& row, const UpgradeSnapshot& snapshot) {
  if (snapshot.state == succeeded) {
    // Checked once, when it first reads "OK": the user may clear it after.
    if (row.status != "OK") {
      row.status = "OK";
      row.checked = true;
    }
    return;
  }
  // A state with no text keeps the previous status.
  if (auto text = upgradeStatusText(snapshot)) row.status = std::move(*text);
}

// Devices never asked come first, then those whose request has gone
// unanswered too long, the oldest first, so that unreachable devices cannot
// keep the others from their turn. A grant answering an earlier request of a device that is
// already past waiting starts nothing (see startFirmwareTransfer).
void UpgradeController::schedule() {
  // With 7 rows holding slots, free is 3.
  int free = kMostTransfers - inFlight();
  if (free <= 0) return;
  std::vector<UpgradeRow*> turn;
  for (UpgradeRow& row : rows_) {
    if (row.state == waitingForPort && !row.requested) turn.push_back(&row);
  }
  std::vector<UpgradeRow*> stale;
  for (UpgradeRow& row : rows_) {
    if (row.state == waitingForPort && row.requested && requestIsStale(row)) stale.push_back(&row);
  }
  std::stable_sort(stale.begin(), stale.end(),
                   [](const UpgradeRow* a, const UpgradeRow* b) { return a->requestTick < b->requestTick; });
  turn.insert(turn.end(), stale.begin(), stale.end());
  std::lock_guard hold(upgrade_.upgradeListLock);
  for (UpgradeRow* row : turn) {
    // free is tested before the decrement: with free 3, three rows are requested and the fourth
    // returns.
    if (free-- == 0) return;
    requestUpgrade(*row);
  }
}

int UpgradeController::requestRetryTicks() const {
  // At least one second plus one tick: a connect time-out of 5 gives 6 ticks, and 0 or a negative
  // value gives 2.
  return std::max(1, manager_.deviceSettings().connectTimeoutSeconds.load()) + 1;
}

bool UpgradeController::requestIsStale(const UpgradeRow& row) const {
  // A request at tick 10 with 6 retry ticks becomes stale at tick 16.
  return ticks_ - row.requestTick >= requestRetryTicks();
}

// State 0 is the moment between the granted port and the transfer thread's
// first step.
bool UpgradeController::holdsTransferSlot(const UpgradeRow& row) const {
  if (row.state == starting || row.state == transmitting) return true;
  // A stale request frees its slot, so schedule() may send it again.
  return row.requested && row.state == waitingForPort && !requestIsStale(row);
}

int UpgradeController::inFlight() const {
  return static_cast<int>(
      std::count_if(rows_.begin(), rows_.end(), [this](const UpgradeRow& row) { return holdsTransferSlot(row); }));
}

std::vector<UpgradeItemState> UpgradeController::itemStates() const {
  std::vector<UpgradeItemState> items;
  items.reserve(rows_.size());
  for (const UpgradeRow& row : rows_) items.push_back({row.state, row.checked});
  return items;
}

void UpgradeController::click() {
  // Only rows that are both checked and succeeded keep their check.
  for (UpgradeRow& row : rows_) row.checked = keepsCheck({row.state, row.checked});
  rebootEnabled_ = ::rebootEnabled(itemStates());
}

void UpgradeController::setChecked(std::size_t row, bool checked) {
  // An index past the end is ignored.
  if (row < rows_.size()) rows_[row].checked = checked;
}

void UpgradeController::reboot(MessageSink& messages) {
  // Once a result exists, or while Reboot is disabled, the button does nothing.
  if (result_ || !rebootEnabled_) return;
  if (messages.question(stringResource(StringId::confirmReboot))) rebootChecked();
}

void UpgradeController::rebootChecked() {
  timerRunning_ = false;
  for (UpgradeRow& row : rows_) {
    if (row.checked) ops_.reboot(*row.record);
  }
  result_ = true;
}

void UpgradeController::cancel(MessageSink& messages) {
  if (result_) return;
  if (messages.question(stringResource(StringId::confirmCancel))) cancelAll();
}

void UpgradeController::cancelAll() {
  timerRunning_ = false;
  // Each record is cancelled before the channels are released.
  for (UpgradeRow& row : rows_) cancelUpgrade(*row.record);
  ops_.releaseAll();
  result_ = false;
}

bool UpgradeController::allFinal() const {
  // Reads each record's live state, not the row's copy from the last tick.
  return std::all_of(rows_.begin(), rows_.end(),
                     [](const UpgradeRow& row) { return upgradeStateFinal(row.record->upgradeState.load()); });
}
