/*
 * Runs the login pass over one device table. show() prepares the records and starts their device
 * threads; records that share an address go together to one SameIPThread instead. tick() runs each
 * second and rebuilds the progress rows from the login states under the registry lock. It ends the
 * pass through finish(), which logs the reason and calls close(). close() also runs from
 * stopPressed and the destructor, and it stops and waits for the worker.
 */
#include "operations/LoginController.h"

#include <algorithm>

#include "common/MessageSink.h"
#include "common/StringTable.h"
#include "device/DeviceRequests.h"
#include "operations/DeviceTCPThread.h"
#include "operations/DuplicateRecords.h"
#include "operations/SameIPThread.h"

namespace {

using Guard = platform::LockWithEntryCounter::Guard;

const char* const kLogCode = "111";

std::string stateText(std::uint8_t loginState) {
  if (loginState == 0) return "Login init";
  if (loginState == 1) return "Login success";
  return "Login fail";
}

// A record counts as done once its login state has left 0 (init) and its dynamic information query
// has been answered.
bool recordDone(const ZIVDevice& record) {
  return record.loginState != 0 && dynamicInformationAnswered(record);
}

}  // namespace

// The progress step uses integer division. A 10-second time-out gives a step of 9, so the bar
// moves from 5 to 95 over ten ticks; any time-out above 90 gives a step of 0.
LoginController::LoginController(DeviceRegistry& manager, DeviceTableId table, PasswordResolver resolvePasswords)
    : manager_(manager),
      table_(table),
      resolvePasswords_(std::move(resolvePasswords)),
      // A stored time-out of 0 or less would divide by zero; one second is the least.
      connectTimeout_(std::max(1, manager.deviceSettings().connectTimeoutSeconds.load())),
      searchOnly_(manager.deviceSettings().searchOnly),
      progressStep_(90 / connectTimeout_) {}

LoginController::~LoginController() { close(); }

void LoginController::show() {
  progressText_ = "Progress: 0%";
  prepareRecords();
  timerRunning_ = true;
}

void LoginController::prepareRecords() {
  // After a directed search, a device already in the main table keeps its
  // record there; the directed copy goes.
  if (table_ != DeviceTableId::main) {
    // MACs are gathered under the registry lock and removed only after it is released, so the
    // table is not changed while it is being iterated.
    std::vector<std::string> known;
    manager_.lock();
    for (const auto& [mac, record] : manager_.table(table_)) {
      if (manager_.find(mac, DeviceTableId::main) != nullptr) known.push_back(mac);
    }
    manager_.unlock();
    for (const std::string& mac : known) {
      if (ZIVDevice* record = manager_.find(mac, table_)) stopDeviceWork(*record);
      manager_.remove(mac, table_);
    }
  }

  manager_.lock();
  DeviceTable& table = manager_.table(table_);
  if (resolvePasswords_) resolvePasswords_(table);
  for (const auto& [mac, record] : table) {
    std::string address;
    {
      Guard guard(record->infoLock);
      address = record->deviceIp;
    }
    {
      Guard guard(record->sendLock);
      // An existing channel is kept; only a record without one gets a new client, aimed at the
      // record's current address.
      if (!record->channel) {
        record->channel = std::make_unique<TcpClient>(address, ApPort::deviceCommand, manager_.replyHandlers(),
                                                      manager_.deviceSettings());
      }
    }
    if (searchOnly_) queryDynamicInformation(*record);
  }
  // Records that share an address are left out of the per-device thread start below and handed to
  // the SameIPThread instead.
  const std::vector<ZIVDevice*> duplicates = duplicateRecords(table);
  for (const auto& [mac, record] : table) {
    if (std::find(duplicates.begin(), duplicates.end(), record.get()) != duplicates.end()) continue;
    bool hasThread = false;
    {
      std::lock_guard guard(record->workerLock);
      hasThread = record->deviceThread != nullptr;
    }
    if (!hasThread) startOrWakeDeviceThread(*record, manager_);
  }
  manager_.unlock();

  if (!duplicates.empty()) {
    sameIpThread_ = std::make_unique<SameIPThread>(duplicates, manager_);
    // Its devices then stay locked when the pass ends.
    if (const platform::Result started = sameIpThread_->start(); !started) {
      manager_.reportProblem("The devices that share an address cannot log in: " + started.reason());
    }
  }
}

void LoginController::tick() {
  if (closed_ || !timerRunning_) return;
  timerRunning_ = false;
  stopEnabled_ = true;

  manager_.lock();
  const DeviceTable& table = manager_.table(table_);
  bool allDone = true;
  // An empty table leaves allDone true, so it ends here with the all-done record.
  for (const auto& [mac, record] : table) allDone = allDone && recordDone(*record);
  if (allDone) {
    // The registry lock is released before finish, which writes the activity log and waits for the
    // duplicate-address worker.
    manager_.unlock();
    finish("All devices is qeruy done!");
    return;
  }
  // With a 10-second time-out, the pass ends on the eleventh tick, once ticks_ has reached 10.
  if (ticks_ >= connectTimeout_) {
    manager_.unlock();
    finish("Close by time-up(maybe query fail)!");
    return;
  }
  // Shows the share of the time-out that has elapsed: time-out 10 and ticks_ 2 give "Progress:
  // 30%".
  progressText_ = "Progress: " + std::to_string(static_cast<int>(100.0 / connectTimeout_ * (ticks_ + 1))) + "%";
  rows_.clear();
  int waiting = 0;
  for (const auto& [mac, record] : table) {
    std::string model;
    std::string address;
    {
      Guard guard(record->infoLock);
      model = record->modelName;
      address = record->deviceIp;
    }
    rows_.push_back({static_cast<int>(rows_.size()) + 1, model, address, stateText(record->loginState)});
    if (!recordDone(*record)) ++waiting;
  }
  const bool empty = table.empty();
  manager_.unlock();

  if (empty) {
    finish("");
    return;
  }
  ++ticks_;
  progressPosition_ = std::min(100, progressPosition_ + progressStep_);
  if (waiting > 0) {
    timerRunning_ = true;
  } else {
    // Reached when every record became done between the first pass over the table and this one.
    finish("Close by variable counter!");
  }
}

void LoginController::stopPressed(MessageSink& sink) {
  if (sink.question(stringResource(StringId::confirmStopLogin))) {
    timerRunning_ = false;
    close();
  }
}

// An empty text writes no log record, but it still sets closeReason_ and closes.
void LoginController::finish(const std::string& logText) {
  if (!logText.empty()) manager_.activityLog().writeRecord(kLogCode, logText);
  closeReason_ = logText;
  close();
}

// Can run more than once, for example finish and then the destructor; the worker is stopped and
// reset only the first time.
void LoginController::close() {
  timerRunning_ = false;
  closed_ = true;
  if (sameIpThread_) {
    sameIpThread_->stopAndWait();
    sameIpThread_.reset();
  }
}
