#include "discovery/SearchManager.h"

#include "device/LocalAdapterText.h"
#include "device/ReplyHandlers.h"

#include <algorithm>
#include <utility>

#include "common/MessageSink.h"
#include "common/WindowThreadDispatcher.h"
#include "discovery/SearchThreadControl.h"

SearchManager::SearchManager(ActivityLog::LocalClock logClock, std::size_t tableLimit)
    : tableLimit_(tableLimit),
      log_(std::move(logClock)),
      replyHandlers_(makeDeviceReplyHandlers(lastGoodPasswords, knownLabels)) {
  addFirmwareReplyHandlers(replyHandlers_, *this);
  refreshAdapters();
}

SearchManager::~SearchManager() {
  clearMainTable();
  clearDirectedTable();
  reaper_.finish();  // their device threads use this object
}

// --- Local adapters ---------------------------------------------------------

void SearchManager::refreshAdapters() {
  std::vector<platform::AdapterInfo> adapters;
  std::vector<platform::LocalAddressEntry> addresses;
  platform::readAdapterList(adapters);
  platform::readAddressTable(addresses);
  std::lock_guard hold(adapterLock);
  adapterList_ = std::move(adapters);
  addressTable_ = std::move(addresses);
}

std::string SearchManager::adapterText(const platform::MacAddress& receiverMac, const std::string& utilityIp) const {
  std::lock_guard hold(adapterLock);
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

std::vector<platform::AdapterInfo> SearchManager::adapterList() const {
  std::lock_guard hold(adapterLock);
  return adapterList_;
}

std::vector<platform::LocalAddressEntry> SearchManager::addressTable() const {
  std::lock_guard hold(adapterLock);
  return addressTable_;
}

// --- Device tables ----------------------------------------------------------

void SearchManager::replyIntake(const AP_SEARCH_DATA& data, const AP_MSG_HEADER& header,
                                std::uint8_t selector, unsigned arrivalInterface) {
  std::string adapter = adapterText(header.receiverMac, data.utilityIp);
  {
    std::lock_guard hold(tableLock);
    DeviceTable& table = tableOf(selector);
    const auto place = table.lower_bound(data.macAddr);
    if (place != table.end() && place->first == data.macAddr) {
      // The last reply wins for the texts; the binary MACs stay those of the
      // first reply, so utilityID and utilityIp may name different adapters.
      ZIVDevice& record = *place->second;
      record.fillFromSearchReply(data);
      ++record.searchReplies;
      platform::LockWithEntryCounter::Guard info(record.infoLock);
      record.arrivalInterface = arrivalInterface;
      std::vector<std::string>& through = record.answeredThrough;
      if (std::find(through.begin(), through.end(), adapter) != through.end()) return;
      through.push_back(std::move(adapter));
      knownLabels.note(kLocalAdapterLabel, localAdapterText(through));
      return;
    }
    if (table.size() < tableLimit_) {
      auto record = std::make_unique<ZIVDevice>(data, defaultDevicePassword());
      record->deviceID = header.senderMac;
      record->utilityID = header.receiverMac;
      record->arrivalInterface = arrivalInterface;
      record->answeredThrough.push_back(adapter);
      record->searchReplies = 1;
      ++(selector == SearchMode::broadcast ? foundInMain_ : foundInDirected_);
      // Offered in the list's column choice like the devices' own labels.
      knownLabels.note(kLocalAdapterLabel, adapter);
      newDevices_.push_back(record.get());
      table.emplace_hint(place, data.macAddr, std::move(record));
      return;
    }
  }
  // Written outside the table lock: the log takes its own.
  if (repliesBeyondLimit_.fetch_add(1) == 0) {
    log_.writeRecord("000", "Device table full (" + std::to_string(tableLimit_) +
                                " records): replies of further devices are dropped.");
  }
}

DeviceTable& SearchManager::tableOf(std::uint8_t selector) {
  return selector == SearchMode::broadcast ? mainTable : directedTable;
}

std::size_t SearchManager::directedCount() const { return directedTable.size(); }

std::size_t SearchManager::mainCount() const {
  std::lock_guard<std::mutex> hold(tableLock);
  return mainTable.size();
}

void SearchManager::setFirmwareTransferStarter(FirmwareTransferStarter starter) {
  std::lock_guard<std::mutex> hold(settingsLock);
  firmwareTransferStarter_ = std::move(starter);
}

void SearchManager::startFirmwareTransfer(ZIVDevice& record) {
  FirmwareTransferStarter starter;
  {
    std::lock_guard<std::mutex> hold(settingsLock);
    starter = firmwareTransferStarter_;
  }
  if (starter) starter(*this, record);
}

ZIVDevice* SearchManager::find(std::string_view macText, std::uint8_t selector) {
  DeviceTable& table = tableOf(selector);
  const auto found = table.find(macText);
  return found == table.end() ? nullptr : found->second.get();
}

ZIVDevice* SearchManager::addRecord(std::unique_ptr<ZIVDevice> record, std::uint8_t selector) {
  if (!record) return nullptr;
  std::lock_guard hold(tableLock);
  DeviceTable& table = tableOf(selector);
  const auto found = table.find(record->macAddr);
  if (found != table.end()) {
    found->second->refreshFrom(*record);
    return found->second.get();  // `record` is destroyed on return
  }
  ZIVDevice* added = record.get();
  std::string key = record->macAddr;
  table.emplace(std::move(key), std::move(record));
  newDevices_.push_back(added);
  return added;
}

bool SearchManager::remove(std::string_view macText, std::uint8_t selector) {
  std::unique_lock hold(tableLock);
  DeviceTable& table = tableOf(selector);
  const auto found = table.find(macText);
  if (found == table.end()) return false;
  forgetNewDevice(found->second.get());
  std::vector<std::unique_ptr<ZIVDevice>> leaving;
  leaving.push_back(std::move(found->second));
  table.erase(found);
  hold.unlock();
  destroyUnlocked(std::move(leaving));
  return true;
}

void SearchManager::appendNewDevice(ZIVDevice* record) {
  std::lock_guard hold(tableLock);
  newDevices_.push_back(record);
}

void SearchManager::clearMainTable() {
  DeviceTable leaving;
  {
    std::lock_guard hold(tableLock);
    // newDevices may name main records: empty it before they go.
    newDevices_.clear();
    leaving.swap(mainTable);
  }
  destroyUnlocked(leaving);
}

void SearchManager::clearDirectedTable() {
  DeviceTable leaving;
  {
    std::lock_guard hold(tableLock);
    newDevices_.clear();
    leaving.swap(directedTable);
  }
  destroyUnlocked(leaving);
}

void SearchManager::destroyUnlocked(DeviceTable& records) {
  std::vector<std::unique_ptr<ZIVDevice>> leaving;
  leaving.reserve(records.size());
  for (auto& entry : records) leaving.push_back(std::move(entry.second));
  records.clear();
  destroyUnlocked(std::move(leaving));
}

void SearchManager::destroyUnlocked(std::vector<std::unique_ptr<ZIVDevice>> records) {
  // Destroying a record waits for its device thread, which may itself be
  // waiting for the table lock (installing host entries): so never under
  // it. The callers have stopped the device work, so every thread ends
  // within one loop wait; that wait happens on the reaper's thread, never
  // on the caller's.
  reaper_.dispose(std::move(records));
}

void SearchManager::mergeDirectedIntoMain() {
  DeviceTable leaving;
  {
    std::lock_guard hold(tableLock);
    for (auto& [mac, record] : directedTable) {
      if (mainTable.find(mac) == mainTable.end()) {
        mainTable.emplace(mac, std::move(record));
      } else {
        // The main record stays; the directed one goes, and with it any
        // reference newDevices still holds to it.
        forgetNewDevice(record.get());
        leaving.emplace(mac, std::move(record));
      }
    }
    directedTable.clear();
  }
  destroyUnlocked(leaving);
}

void SearchManager::forgetNewDevice(const ZIVDevice* record) {
  std::erase(newDevices_, record);
}

void SearchManager::setDeviceWorkStopper(DeviceWorkStopper stopper) {
  std::lock_guard hold(settingsLock);
  deviceWorkStopper_ = std::move(stopper);
}

void SearchManager::stopDeviceWorkOfAllRecords() {
  DeviceWorkStopper stopper;
  {
    std::lock_guard hold(settingsLock);
    stopper = deviceWorkStopper_;
  }
  if (!stopper) return;
  // Stopping takes each record's worker lock, whose holder may be replacing
  // an ending device thread that waits for the table lock: collect the
  // records, then stop them unlocked. Only the window thread takes records
  // out of the tables, and this runs on it.
  std::vector<ZIVDevice*> records;
  {
    std::lock_guard hold(tableLock);
    for (const auto& entry : mainTable) records.push_back(entry.second.get());
    for (const auto& entry : directedTable) records.push_back(entry.second.get());
  }
  for (ZIVDevice* record : records) stopper(*record);
}

// --- UDP hand-over ----------------------------------------------------------

void SearchManager::searchReply(const AP_MSG_HEADER& header, const AP_SEARCH_DATA& data,
                                std::uint8_t searchMode, unsigned arrivalInterface) {
  replyIntake(data, header, searchMode, arrivalInterface);
}

void SearchManager::logDatagram(std::string_view text) {
  if (!log_.datagramIntake(text)) logWriteWarning_.report(log_.lastError());
}

void SearchManager::receiveProblem(std::string_view text) { log_.writeRecord("000", text); }

// --- Problems for the user ----------------------------------------------------

void SearchManager::setProblemListener(ProblemListener listener) {
  std::lock_guard hold(problemLock);
  problemListener_ = std::move(listener);
}

void SearchManager::reportProblem(std::string_view text) {
  log_.writeRecord("000", text);
  std::lock_guard hold(problemLock);
  if (problemListener_) problemListener_(std::string(text));
}

void SearchManager::reportDeviceThreadNotStarted(std::string_view text) {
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

void SearchManager::setDefaultDevicePassword(const std::string& password) {
  std::lock_guard hold(settingsLock);
  defaultDevicePassword_ = password;
}

std::string SearchManager::defaultDevicePassword() const {
  std::lock_guard hold(settingsLock);
  return defaultDevicePassword_;
}
