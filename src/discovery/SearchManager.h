#pragma once

// The one shared object of the discovery subsystem: the local adapter list,
// the device tables that own every ZIVDevice, the intake of search replies,
// the activity log, and state that other subsystems share between windows
// and threads and keep here.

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
#include "device/FirmwareReplyHandlers.h"
#include "device/KnownLabels.h"
#include "device/LastGoodPasswords.h"
#include "device/TcpClient.h"
#include "device/ZIVDevice.h"
#include "discovery/ActivityLog.h"
#include "discovery/LogWriteWarning.h"
#include "discovery/RecordReaper.h"
#include "discovery/UdpDatagramHandler.h"
#include "platform/NetAdminClient.h"
#include "platform/LockWithEntryCounter.h"
#include "platform/NetworkAdapters.h"
#include "protocol/ApMessage.h"

class MessageSink;
class WindowThreadDispatcher;

// MAC text -> record, in byte-wise ascending MAC text order.
using DeviceTable = std::map<std::string, std::unique_ptr<ZIVDevice>, std::less<>>;

class SearchManager : public UdpDatagramHandler, public FirmwareUpgradeHost {
 public:
  // Replies name devices; a flood of invented MACs must not eat the memory.
  static constexpr std::size_t kDefaultTableLimit = 65536;

  // Tables and lists empty, flags clear, then the adapters are read. Each
  // device table takes at most `tableLimit` records.
  explicit SearchManager(ActivityLog::LocalClock logClock = {}, std::size_t tableLimit = kDefaultTableLimit);
  ~SearchManager() override;
  SearchManager(const SearchManager&) = delete;
  SearchManager& operator=(const SearchManager&) = delete;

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
  // Creates or refreshes the record of the reply's MAC text in the table the
  // selector (a UDP thread's searchMode) names. A new record takes deviceID
  // and utilityID from the header; a known one keeps them. A reply of a new
  // device to a full table is dropped and counted; the first one is logged.
  // `arrivalInterface`: the interface index of the adapter the reply came
  // through (0: not known), kept as the record's arrivalInterface.
  void replyIntake(const AP_SEARCH_DATA& data, const AP_MSG_HEADER& header,
                   std::uint8_t selector, unsigned arrivalInterface = 0);
  std::size_t tableLimit() const { return tableLimit_; }
  // Replies dropped because their table was full.
  std::uint64_t repliesBeyondTableLimit() const { return repliesBeyondLimit_.load(); }
  // Records that replies have created in the table the selector names
  // (records added by addRecord are not counted), since the manager began.
  std::uint64_t devicesFoundByReplies(std::uint8_t selector) const {
    return (selector == 0 ? foundInMain_ : foundInDirected_).load();
  }

  // mainTable for 0, directedTable for anything else. Not locked: callers
  // that walk a table bracket the walk with lock() and unlock().
  DeviceTable& tableOf(std::uint8_t selector);
  std::size_t directedCount() const;
  // Records in mainTable, under the table lock.
  std::size_t mainCount() const;
  // The record or none; never adds an entry. Not locked.
  ZIVDevice* find(std::string_view macText, std::uint8_t selector);

  // Inserts a record built elsewhere; when its MAC text is already there the
  // existing record is refreshed from it and `record` is destroyed. Returns
  // the record that is in the table afterwards.
  ZIVDevice* addRecord(std::unique_ptr<ZIVDevice> record, std::uint8_t selector);
  // Takes the record out of the table and destroys it; false when absent.
  // Records leaving a table (here, by a clear or by the merge) are
  // destroyed off the calling thread (see RecordReaper); their device work
  // is stopped by the caller first.
  bool remove(std::string_view macText, std::uint8_t selector);
  void appendNewDevice(ZIVDevice* record);
  // Not locked, like tableOf().
  std::vector<ZIVDevice*>& newDevices() { return newDevices_; }

  void clearMainTable();
  void clearDirectedTable();
  // Moves every directed record whose MAC text mainTable lacks into
  // mainTable and destroys the others; directedTable is then empty.
  void mergeDirectedIntoMain();

  // tableLock; BasicLockable, so std::lock_guard<SearchManager> works.
  void lock() { tableLock.lock(); }
  void unlock() { tableLock.unlock(); }

  // Stopping a record's channel and device thread belongs to the device
  // thread's subsystem; it installs the function here. Unset, records are
  // taken to have neither.
  using DeviceWorkStopper = std::function<void(ZIVDevice&)>;
  void setDeviceWorkStopper(DeviceWorkStopper stopper);
  // Runs the stopper for every record of both tables.
  void stopDeviceWorkOfAllRecords();

  // --- Activity log ---
  ActivityLog& activityLog() { return log_; }
  // Where warnings raised on worker threads go: to `sink`, posted through
  // `dispatcher` so that no worker waits on a message box (without a
  // dispatcher, to the sink at once). A failed log write shows one warning
  // at a time. Null for both (the default) reports nothing.
  void setMessageSink(MessageSink* sink, WindowThreadDispatcher* dispatcher = nullptr) {
    logWriteWarning_.attach(sink, dispatcher);
    messageSink_.store(sink);
    dispatcher_.store(dispatcher);
  }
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

  // --- UdpDatagramHandler (called on the UDP threads) ---
  void searchReply(const AP_MSG_HEADER& header, const AP_SEARCH_DATA& data,
                   std::uint8_t searchMode, unsigned arrivalInterface) override;
  void logDatagram(std::string_view text) override;
  void receiveProblem(std::string_view text) override;

  // --- Settings the channels and device threads read while they run ---
  // This program's own (each manager has its own): the front end fills them
  // and its options dialog changes them while the workers read them.
  DeviceSettings& deviceSettings() { return deviceSettings_; }
  const DeviceSettings& deviceSettings() const { return deviceSettings_; }

  // --- Settings the records start with ---
  void setDefaultDevicePassword(const std::string& password);
  std::string defaultDevicePassword() const;

  // --- Management console flags (window thread writes, range search reads) ---
  std::atomic<bool> managementMode{false};
  std::atomic<bool> stopListSend{false};

  // --- State of other subsystems, kept here to be shared; their owners
  //     define the operations on it ---
  // MAC text -> password of the last successful login.
  LastGoodPasswords lastGoodPasswords;
  // Information label -> widest text seen for it, in characters.
  KnownLabels knownLabels;
  // The channel's reply handlers, bound to the two above.
  const ReplyHandlerTable& replyHandlers() const { return replyHandlers_; }
  // The running firmware upgrade: set before the first upgrade request goes
  // out and left alone while transfers run.
  std::atomic<std::uint32_t> firmwareSize{0};
  std::string firmwarePath;
  std::vector<ZIVDevice*> upgradeList;
  std::mutex upgradeListLock;  // upgradeList
  // The grant of a data port starts the record's transfer thread through
  // this, which the device operations install (ProgramRuntime does).
  using FirmwareTransferStarter = std::function<void(SearchManager&, ZIVDevice&)>;
  void setFirmwareTransferStarter(FirmwareTransferStarter starter);
  std::uint32_t upgradeFileSize() const override { return firmwareSize; }
  void startFirmwareTransfer(ZIVDevice& record) override;
  // The web configuration transfer run.
  std::vector<ZIVDevice*> transferJobs;
  std::string transferPath;
  platform::LockWithEntryCounter transferJobsLock;

 private:
  // Hands records taken out of a table to the reaper; without the table
  // lock.
  void destroyUnlocked(DeviceTable& records);
  void destroyUnlocked(std::vector<std::unique_ptr<ZIVDevice>> records);
  // Drops `record` from newDevices; the caller holds tableLock.
  void forgetNewDevice(const ZIVDevice* record);

  // Declared before the tables: the channels of their records read it.
  DeviceSettings deviceSettings_;

  mutable std::mutex adapterLock;  // refresh on the window thread, reads from the UDP threads
  std::vector<platform::AdapterInfo> adapterList_;
  std::vector<platform::LocalAddressEntry> addressTable_;

  mutable std::mutex tableLock;  // both tables and newDevices
  DeviceTable mainTable;
  DeviceTable directedTable;
  std::vector<ZIVDevice*> newDevices_;
  const std::size_t tableLimit_;
  std::atomic<std::uint64_t> repliesBeyondLimit_{0};
  std::atomic<std::uint64_t> foundInMain_{0};
  std::atomic<std::uint64_t> foundInDirected_{0};

  mutable std::mutex problemLock;  // problemListener_
  ProblemListener problemListener_;
  platform::NetAdminClient netAdmin_;

  mutable std::mutex settingsLock;
  std::string defaultDevicePassword_ = defaultDevicePasswordSetting;
  DeviceWorkStopper deviceWorkStopper_;
  FirmwareTransferStarter firmwareTransferStarter_;  // under settingsLock

  ActivityLog log_;
  LogWriteWarning logWriteWarning_;
  std::atomic<MessageSink*> messageSink_{nullptr};
  std::atomic<WindowThreadDispatcher*> dispatcher_{nullptr};
  std::atomic<bool> threadStartWarned_{false};
  ReplyHandlerTable replyHandlers_;
  // Declared last: records it still holds use everything above.
  RecordReaper reaper_;
};
