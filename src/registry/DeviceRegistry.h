#pragma once

// The device registry: the two device tables that own every ZIVDevice, with
// their lock and their limit, and what the work on every record shares (the
// local adapters, the activity log, the device settings, the passwords and
// labels learnt from devices, the privileged helper). The search engine
// fills it from replies; the device operations, the credential list and the
// management console take it, or the records they act on.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "device/DeviceSettings.h"
#include "device/DeviceWorker.h"
#include "device/FirmwareReplyHandlers.h"
#include "device/KnownLabels.h"
#include "device/LastGoodPasswords.h"
#include "device/TcpClient.h"
#include "device/ZIVDevice.h"
#include "platform/NetAdminClient.h"
#include "platform/NetworkAdapters.h"
#include "registry/ActivityLog.h"
#include "registry/LogWriteWarning.h"
#include "registry/RecordReaper.h"

class MessageSink;
class WindowThreadDispatcher;

// MAC text -> record, in byte-wise ascending MAC text order.
using DeviceTable = std::map<std::string, std::unique_ptr<ZIVDevice>, std::less<>>;

// The broadcast search fills the main table (the main window's list); a
// search of given addresses, the management console's range search among
// them, fills the directed one.
enum class DeviceTableId { main, directed };

// The table a search thread's replies go to, by its searchMode (0: the
// broadcast).
constexpr DeviceTableId tableOfSearchMode(std::uint8_t searchMode) {
  return searchMode == 0 ? DeviceTableId::main : DeviceTableId::directed;
}

class DeviceRegistry {
 public:
  // Replies name devices; a flood of invented MACs must not eat the memory.
  static constexpr std::size_t kDefaultTableLimit = 65536;

  // Tables empty, flags clear, then the adapters are read. Each table takes
  // at most `tableLimit` records.
  explicit DeviceRegistry(ActivityLog::LocalClock logClock = {}, std::size_t tableLimit = kDefaultTableLimit);
  virtual ~DeviceRegistry();
  DeviceRegistry(const DeviceRegistry&) = delete;
  DeviceRegistry& operator=(const DeviceRegistry&) = delete;

  // --- Local adapters ---
  // Re-reads the adapter list and the IPv4 address table. A failed read
  // leaves that list empty.
  void refreshAdapters();
  // The local adapter a reply came through, as "name address": the adapter
  // holding the address the device answered to (`utilityIp`), else the one
  // with the reply's destination MAC; the bare address when neither is
  // known.
  std::string adapterText(const platform::MacAddress& receiverMac, const std::string& utilityIp) const;
  std::vector<platform::AdapterInfo> adapterList() const;
  std::vector<platform::LocalAddressEntry> addressTable() const;

  // --- Device tables ---
  std::size_t tableLimit() const { return tableLimit_; }
  // Not locked: callers that walk a table bracket the walk with lock() and
  // unlock().
  DeviceTable& table(DeviceTableId id) { return id == DeviceTableId::main ? mainTable_ : directedTable_; }
  const DeviceTable& table(DeviceTableId id) const { return id == DeviceTableId::main ? mainTable_ : directedTable_; }
  // Records in the table, under the table lock.
  std::size_t count(DeviceTableId id) const;
  // The record or none; never adds an entry. Not locked.
  ZIVDevice* find(std::string_view macText, DeviceTableId id);
  // The records of the table at this moment, under the table lock. They stay
  // valid until the window thread takes them out of the table.
  std::vector<ZIVDevice*> snapshot(DeviceTableId id) const;

  enum class Intake { refreshed, added, tableFull };
  // Under the table lock: `refresh(record)` on the record of `macText` when
  // the table has it; else, when the table has room, `make()` builds the
  // record that goes in. A full table takes nothing.
  template <class Refresh, class Make>
  Intake intake(DeviceTableId id, std::string_view macText, Refresh&& refresh, Make&& make) {
    std::lock_guard hold(tableLock_);
    DeviceTable& records = table(id);
    const auto place = records.lower_bound(macText);
    if (place != records.end() && place->first == macText) {
      refresh(*place->second);
      return Intake::refreshed;
    }
    if (records.size() >= tableLimit_) return Intake::tableFull;
    records.emplace_hint(place, std::string(macText), make());
    return Intake::added;
  }
  // Inserts a record built elsewhere; when its MAC text is already there the
  // existing record is refreshed from it and `record` is destroyed. Returns
  // the record that is in the table afterwards.
  ZIVDevice* addRecord(std::unique_ptr<ZIVDevice> record, DeviceTableId id);
  // Takes the record out of the table and destroys it; false when absent.
  // Records leaving a table (here, by a clear or by the merge) are
  // destroyed off the calling thread (see RecordReaper); their device work
  // is stopped by the caller first.
  bool remove(std::string_view macText, DeviceTableId id);
  void clear(DeviceTableId id);
  // Moves every directed record whose MAC text the main table lacks into the
  // main table and destroys the others; the directed table is then empty.
  void mergeDirectedIntoMain();

  // The table lock; BasicLockable, so std::lock_guard<DeviceRegistry> works.
  void lock() { tableLock_.lock(); }
  void unlock() { tableLock_.unlock(); }

  // Stopping a record's channel and device thread belongs to the device
  // thread's subsystem; it installs the function here. Unset, records are
  // taken to have neither.
  using DeviceWorkStopper = std::function<void(ZIVDevice&)>;
  void setDeviceWorkStopper(DeviceWorkStopper stopper);
  // Runs the stopper for every record of both tables.
  void stopDeviceWorkOfAllRecords();
  // What a start-or-wake makes a new worker with: the front end's shared
  // channel loop while it runs. Unset, each record gets a device thread.
  void setDeviceWorkerStart(DeviceWorkerStart start);
  DeviceWorkerStart deviceWorkerStart() const;

  // --- Activity log ---
  ActivityLog& activityLog() { return log_; }
  // Where warnings raised on worker threads go: to `sink`, posted through
  // `dispatcher` so that no worker waits on a message box (without a
  // dispatcher, to the sink at once). A failed log write shows one warning
  // at a time. Null for both (the default) reports nothing.
  void setMessageSink(MessageSink* sink, WindowThreadDispatcher* dispatcher = nullptr);
  // A failed log write, to be shown as setMessageSink says.
  void reportLogWriteFailure(const std::string& reason) { logWriteWarning_.report(reason); }
  // A device thread could not be started: a log record every time, a
  // warning the first time only (a system out of threads refuses every
  // device at once).
  void reportDeviceThreadNotStarted(std::string_view text);

  // --- Problems the user should see where they look ---
  // The front end's line for them: the desktop program's status bar, the
  // command line's standard error. Called on any thread.
  using ProblemListener = std::function<void(const std::string& text)>;
  void setProblemListener(ProblemListener listener);
  // Writes `text` to the activity log and hands it to the listener.
  void reportProblem(std::string_view text);

  // --- The privileged helper: the log port, host routes and ARP entries ---
  platform::NetAdminClient& netAdmin() { return netAdmin_; }
  // The settings "host_entries" (off: no entries at all) and
  // "host_entry_allow" (public networks entries may reach), set at start.
  std::atomic<bool> hostEntriesEnabled{true};

  // --- Settings the channels and device threads read while they run ---
  // This program's own (each registry has its own): the front end fills them
  // and its options dialog changes them while the workers read them.
  DeviceSettings& deviceSettings() { return deviceSettings_; }
  const DeviceSettings& deviceSettings() const { return deviceSettings_; }
  // The password new records start with.
  void setDefaultDevicePassword(const std::string& password);
  std::string defaultDevicePassword() const;

  // --- Learnt from devices, shared by every record's channel ---
  // MAC text -> password of the last successful login.
  LastGoodPasswords lastGoodPasswords;
  // Information label -> widest text seen for it, in characters.
  KnownLabels knownLabels;
  // The channel's reply handlers, bound to the two above and to the
  // firmware upgrade host.
  const ReplyHandlerTable& replyHandlers() const { return replyHandlers_; }
  // The running firmware upgrade (owned by the device operations) the
  // upgrade replies reach; none: a file of size 0 and no transfer starts.
  // The host unsets itself before it goes.
  void setFirmwareUpgradeHost(FirmwareUpgradeHost* host);

  // --- The management console's search (window thread writes, range
  //     search reads) ---
  std::atomic<bool> managementMode{false};
  std::atomic<bool> stopListSend{false};

 private:
  // Forwards the upgrade replies to the host installed, under its lock, so
  // that a host never goes while a reply handler uses it.
  class FirmwareHostSlot : public FirmwareUpgradeHost {
   public:
    void set(FirmwareUpgradeHost* host);
    std::uint32_t upgradeFileSize() const override;
    void startFirmwareTransfer(ZIVDevice& record) override;

   private:
    mutable std::mutex lock_;
    FirmwareUpgradeHost* host_ = nullptr;
  };

  // Hands records taken out of a table to the reaper; without the table
  // lock.
  void destroyUnlocked(DeviceTable& records);
  void destroyUnlocked(std::vector<std::unique_ptr<ZIVDevice>> records);

  // Declared before the tables: the channels of their records read it.
  DeviceSettings deviceSettings_;

  mutable std::mutex adapterLock_;  // refresh on the window thread, reads from the UDP threads
  std::vector<platform::AdapterInfo> adapterList_;
  std::vector<platform::LocalAddressEntry> addressTable_;

  mutable std::mutex tableLock_;  // both tables
  DeviceTable mainTable_;
  DeviceTable directedTable_;
  const std::size_t tableLimit_;

  mutable std::mutex problemLock_;  // problemListener_
  ProblemListener problemListener_;
  platform::NetAdminClient netAdmin_;

  mutable std::mutex settingsLock_;
  std::string defaultDevicePassword_;
  DeviceWorkStopper deviceWorkStopper_;  // under settingsLock_
  DeviceWorkerStart deviceWorkerStart_;  // under settingsLock_

  ActivityLog log_;
  LogWriteWarning logWriteWarning_;
  std::atomic<MessageSink*> messageSink_{nullptr};
  std::atomic<WindowThreadDispatcher*> dispatcher_{nullptr};
  std::atomic<bool> threadStartWarned_{false};
  FirmwareHostSlot firmwareHost_;
  ReplyHandlerTable replyHandlers_;
  // Declared last: records it still holds use everything above.
  RecordReaper reaper_;
};
