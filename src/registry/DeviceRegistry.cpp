#include "registry/DeviceRegistry.h"

#include <utility>

#include "common/MessageSink.h"
#include "common/WindowThreadDispatcher.h"
#include "device/DefaultDevicePassword.h"
#include "device/ReplyHandlers.h"

DeviceRegistry::DeviceRegistry(ActivityLog::LocalClock logClock, std::size_t tableLimit)
    : tableLimit_(tableLimit),
      defaultDevicePassword_(defaultDevicePasswordSetting),
      log_(std::move(logClock)),
      replyHandlers_(makeDeviceReplyHandlers(lastGoodPasswords, knownLabels)) {
  addFirmwareReplyHandlers(replyHandlers_, firmwareHost_);
  refreshAdapters();
}

DeviceRegistry::~DeviceRegistry() {
  clear(DeviceTableId::main);
  clear(DeviceTableId::directed);
  reaper_.finish();  // their device threads use this object
}

// --- Local adapters ---------------------------------------------------------

void DeviceRegistry::refreshAdapters() {
  std::vector<platform::AdapterInfo> adapters;
  std::vector<platform::LocalAddressEntry> addresses;
  platform::readAdapterList(adapters);
  platform::readAddressTable(addresses);
  std::lock_guard hold(adapterLock_);
  adapterList_ = std::move(adapters);
  addressTable_ = std::move(addresses);
}

std::string DeviceRegistry::adapterText(const platform::MacAddress& receiverMac, const std::string& utilityIp) const {
  std::lock_guard hold(adapterLock_);
  for (const platform::AdapterInfo& adapter : adapterList_) {
    if (adapter.ipAddress == utilityIp) return adapter.name + " " + adapter.ipAddress;
  }
  for (const platform::AdapterInfo& adapter : adapterList_) {
    if (adapter.hardwareAddress == receiverMac && adapter.ipAddress != "0.0.0.0") {
      return adapter.name + " " + adapter.ipAddress;
    }
  }
  return utilityIp;
}

std::vector<platform::AdapterInfo> DeviceRegistry::adapterList() const {
  std::lock_guard hold(adapterLock_);
  return adapterList_;
}

std::vector<platform::LocalAddressEntry> DeviceRegistry::addressTable() const {
  std::lock_guard hold(adapterLock_);
  return addressTable_;
}

// --- Device tables ----------------------------------------------------------

std::size_t DeviceRegistry::count(DeviceTableId id) const {
  std::lock_guard hold(tableLock_);
  return table(id).size();
}

ZIVDevice* DeviceRegistry::find(std::string_view macText, DeviceTableId id) {
  DeviceTable& records = table(id);
  const auto found = records.find(macText);
  return found == records.end() ? nullptr : found->second.get();
}

std::vector<ZIVDevice*> DeviceRegistry::snapshot(DeviceTableId id) const {
  std::lock_guard hold(tableLock_);
  const DeviceTable& records = table(id);
  std::vector<ZIVDevice*> result;
  result.reserve(records.size());
  for (const auto& entry : records) result.push_back(entry.second.get());
  return result;
}

ZIVDevice* DeviceRegistry::addRecord(std::unique_ptr<ZIVDevice> record, DeviceTableId id) {
  if (!record) return nullptr;
  std::lock_guard hold(tableLock_);
  DeviceTable& records = table(id);
  const auto found = records.find(record->macAddr);
  if (found != records.end()) {
    found->second->refreshFrom(*record);
    return found->second.get();  // `record` is destroyed on return
  }
  ZIVDevice* added = record.get();
  std::string key = record->macAddr;
  records.emplace(std::move(key), std::move(record));
  return added;
}

bool DeviceRegistry::remove(std::string_view macText, DeviceTableId id) {
  std::unique_lock hold(tableLock_);
  DeviceTable& records = table(id);
  const auto found = records.find(macText);
  if (found == records.end()) return false;
  std::vector<std::unique_ptr<ZIVDevice>> leaving;
  leaving.push_back(std::move(found->second));
  records.erase(found);
  hold.unlock();
  destroyUnlocked(std::move(leaving));
  return true;
}

void DeviceRegistry::clear(DeviceTableId id) {
  DeviceTable leaving;
  {
    std::lock_guard hold(tableLock_);
    leaving.swap(table(id));
  }
  destroyUnlocked(leaving);
}

void DeviceRegistry::destroyUnlocked(DeviceTable& records) {
  std::vector<std::unique_ptr<ZIVDevice>> leaving;
  leaving.reserve(records.size());
  for (auto& entry : records) leaving.push_back(std::move(entry.second));
  records.clear();
  destroyUnlocked(std::move(leaving));
}

namespace {

// A record with a device or transfer thread, or a channel, has work whose end
// destroying it waits for; a record only a search made has none.
bool hasDeviceWork(ZIVDevice& record) {
  {
    std::lock_guard hold(record.workerLock);
    if (record.deviceThread) return true;
  }
  {
    std::lock_guard hold(record.firmwareThreadLock);
    if (record.firmwareThread) return true;
  }
  platform::LockWithEntryCounter::Guard hold(record.sendLock);
  return record.channel != nullptr;
}

}  // namespace

void DeviceRegistry::destroyUnlocked(std::vector<std::unique_ptr<ZIVDevice>> records) {
  // Destroying a record waits for its device thread, which may itself be
  // waiting for the table lock (installing host entries): so never under
  // it. The callers have stopped the device work, so every thread ends
  // within one loop wait; that wait happens on the reaper's thread, never
  // on the caller's. Records without such work go at once: freed on the
  // reaper they would contend with the next search's burst of new records.
  std::vector<std::unique_ptr<ZIVDevice>> waiting;
  for (std::unique_ptr<ZIVDevice>& record : records) {
    if (hasDeviceWork(*record)) waiting.push_back(std::move(record));
  }
  records.clear();
  reaper_.dispose(std::move(waiting));
}

void DeviceRegistry::mergeDirectedIntoMain() {
  DeviceTable leaving;
  {
    std::lock_guard hold(tableLock_);
    for (auto& [mac, record] : directedTable_) {
      if (mainTable_.find(mac) == mainTable_.end()) {
        mainTable_.emplace(mac, std::move(record));
      } else {
        leaving.emplace(mac, std::move(record));  // the main record stays
      }
    }
    directedTable_.clear();
  }
  destroyUnlocked(leaving);
}

void DeviceRegistry::setDeviceWorkStopper(DeviceWorkStopper stopper) {
  std::lock_guard hold(settingsLock_);
  deviceWorkStopper_ = std::move(stopper);
}

void DeviceRegistry::setDeviceWorkerStart(DeviceWorkerStart start) {
  std::lock_guard hold(settingsLock_);
  deviceWorkerStart_ = std::move(start);
}

DeviceWorkerStart DeviceRegistry::deviceWorkerStart() const {
  std::lock_guard hold(settingsLock_);
  return deviceWorkerStart_;
}

void DeviceRegistry::stopDeviceWorkOfAllRecords() {
  DeviceWorkStopper stopper;
  {
    std::lock_guard hold(settingsLock_);
    stopper = deviceWorkStopper_;
  }
  if (!stopper) return;
  // Stopping takes each record's worker lock, whose holder may be replacing
  // an ending device thread that waits for the table lock: collect the
  // records, then stop them unlocked. Only the window thread takes records
  // out of the tables, and this runs on it.
  std::vector<ZIVDevice*> records = snapshot(DeviceTableId::main);
  const std::vector<ZIVDevice*> directed = snapshot(DeviceTableId::directed);
  records.insert(records.end(), directed.begin(), directed.end());
  for (ZIVDevice* record : records) stopper(*record);
}

// --- Activity log and problems for the user ---------------------------------

void DeviceRegistry::setMessageSink(MessageSink* sink, WindowThreadDispatcher* dispatcher) {
  logWriteWarning_.attach(sink, dispatcher);
  messageSink_.store(sink);
  dispatcher_.store(dispatcher);
}

void DeviceRegistry::setProblemListener(ProblemListener listener) {
  std::lock_guard hold(problemLock_);
  problemListener_ = std::move(listener);
}

void DeviceRegistry::reportProblem(std::string_view text) {
  log_.writeRecord("000", text);
  std::lock_guard hold(problemLock_);
  if (problemListener_) problemListener_(std::string(text));
}

void DeviceRegistry::reportDeviceThreadNotStarted(std::string_view text) {
  log_.writeRecord("000", text);
  MessageSink* sink = messageSink_.load();
  if (sink == nullptr || threadStartWarned_.exchange(true)) return;
  if (WindowThreadDispatcher* dispatcher = dispatcher_.load(); dispatcher != nullptr) {
    dispatcher->post([sink, warning = std::string(text)] { sink->warning(warning); });
  } else {
    sink->warning(text);
  }
}

// --- Settings ---------------------------------------------------------------

void DeviceRegistry::setDefaultDevicePassword(const std::string& password) {
  std::lock_guard hold(settingsLock_);
  defaultDevicePassword_ = password;
}

std::string DeviceRegistry::defaultDevicePassword() const {
  std::lock_guard hold(settingsLock_);
  return defaultDevicePassword_;
}

// --- The firmware upgrade host ----------------------------------------------

void DeviceRegistry::setFirmwareUpgradeHost(FirmwareUpgradeHost* host) { firmwareHost_.set(host); }

void DeviceRegistry::FirmwareHostSlot::set(FirmwareUpgradeHost* host) {
  std::lock_guard hold(lock_);
  host_ = host;
}

std::uint32_t DeviceRegistry::FirmwareHostSlot::upgradeFileSize() const {
  std::lock_guard hold(lock_);
  return host_ != nullptr ? host_->upgradeFileSize() : 0;
}

void DeviceRegistry::FirmwareHostSlot::startFirmwareTransfer(ZIVDevice& record) {
  std::lock_guard hold(lock_);
  if (host_ != nullptr) host_->startFirmwareTransfer(record);
}
