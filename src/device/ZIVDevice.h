#pragma once

// The in-memory record of one device that answered a search. The search
// engine owns every record; everyone else borrows it by MAC text and never
// deletes it.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "device/DefaultDevicePassword.h"
#include "device/ipAddressClass.h"
#include "platform/LockWithEntryCounter.h"
#include "platform/MacAddress.h"
#include "platform/WorkerThread.h"
#include "protocol/ApMessage.h"
#include "protocol/Page.h"

class TcpClient;     // the record's command channel
class DeviceWorker;  // the thread that opens and runs the channel

// An upgrade request waiting for its answer.
struct PendingCommand {
  std::uint16_t commandId = 0;
  std::int64_t timeSent = 0;  // whole seconds
};

class ZIVDevice {
 public:
  // Create empty: every field at its initial value.
  explicit ZIVDevice(std::string defaultPassword = defaultDevicePasswordSetting);
  // Create from a search reply: empty, then filled from the reply. The search
  // engine stores deviceID and utilityID from the reply header itself.
  explicit ZIVDevice(const AP_SEARCH_DATA& reply,
                     std::string defaultPassword = defaultDevicePasswordSetting);

  ~ZIVDevice();
  ZIVDevice(const ZIVDevice&) = delete;
  ZIVDevice& operator=(const ZIVDevice&) = delete;

  // Copies the nine text fields, re-parses ipParts and rewrites the five
  // infoMap entries, all under the info lock. Channel, login, results and
  // upgrade state stay as they are.
  void fillFromSearchReply(const AP_SEARCH_DATA& reply);

  // The same from a newer record of the same MAC built elsewhere (the
  // management database); the caller destroys the newer record afterwards.
  void refreshFrom(const ZIVDevice& newer);

  // A copy of infoMap taken under the info lock.
  std::map<std::string, std::string> infoMapCopy() const;

  // --- Identity and search data (rewritten under infoLock) ---
  std::string modelName;
  std::string firmwareVersion;
  std::string deviceIp;
  std::string netMask;
  std::string gateway;
  std::string dns1;
  std::string dns2;
  std::string macAddr;
  std::string utilityIp;
  platform::MacAddress deviceID{};
  platform::MacAddress utilityID{};
  ipAddressClass ipParts;
  int groupId = 0;
  std::string groupName;

  // The interface index of the adapter the last search reply came through
  // (0: none known, as for a record read from the database): host entries
  // for the device are made on that interface only. Under infoLock.
  unsigned arrivalInterface = 0;
  // The local adapters ("name address") the search replies came through, in
  // the order first seen; a device on two networks of this host has two.
  // Under infoLock.
  std::vector<std::string> answeredThrough;
  // Search replies taken in for this record (watch mode tells from it which
  // devices answered a pass). Under the search engine's table lock.
  std::uint64_t searchReplies = 0;

  // --- Displayed information: label -> value (under infoLock) ---
  std::map<std::string, std::string> infoMap;

  // --- Command results, keyed by "section|key" ---
  std::map<std::string, std::string> queryValues;  // under resultsLock
  std::map<std::string, std::string> setErrors;
  Page dynaInfo;                                   // under infoLock
  std::optional<std::uint32_t> dynaRequestId;      // none until a request is sent

  // --- Channel and login ---
  // Created by the open-channel operation (or the login pass) and destroyed
  // by the device thread when it ends; read and changed under sendLock.
  std::unique_ptr<TcpClient> channel;
  // Created by the first start-or-wake; changed under workerLock. Destroying
  // the record ends the thread first, then the channel.
  std::unique_ptr<DeviceWorker> deviceThread;
  mutable std::mutex workerLock;
  std::string userName = "admin";
  std::string password;
  std::atomic<std::uint8_t> loginState{0};  // 0 not logged in, 1 logged in, 2 refused/failed/not tried
  std::atomic<std::uint8_t> linkState{0};   // 0 none, 1 connecting, 2 connected, 3 failed
  std::atomic<std::uint8_t> linkResult{0};  // 1 succeeded, 2 failed

  // --- Firmware upgrade (written by the channel's thread, the transfer
  //     thread and the upgrade window; read on the window's timer) ---
  std::atomic<std::uint8_t> upgradeState{0};
  std::atomic<std::uint16_t> upgradeProgress{0};
  std::atomic<std::uint32_t> bytesSent{0};
  std::atomic<std::uint16_t> dataPort{0};
  std::atomic<std::uint32_t> receivedSize{0};
  std::atomic<int> progressTimeout{10};   // seconds
  std::atomic<int> upgradeTimeout{500};   // seconds
  // The thread sending the file on the data connection; replaced only by the
  // next grant after it finished (under firmwareThreadLock). Destroying the record
  // ends it first.
  std::unique_ptr<platform::WorkerThread> firmwareThread;
  std::mutex firmwareThreadLock;
  // Set by cancelUpgrade: ends a pending data connect as well as the loop.
  std::atomic<bool> firmwareStop{false};

  // --- Web transfer ---
  std::atomic<std::uint16_t> transferOp{0};     // 0 none, 2 import, 3 export
  std::atomic<std::uint8_t> transferStatus{0};  // 0..17
  std::string webText;
  std::string webDigest;
  std::string transferError;
  std::atomic<std::int32_t> transferErrorCode{0};
  std::atomic<bool> transferDone{false};

  // --- Outstanding upgrade requests: request id -> command (under pendingLock) ---
  std::map<std::uint32_t, PendingCommand> pendingCommands;

  // --- Locks; each is held for one operation only ---
  mutable platform::LockWithEntryCounter resultsLock;  // queryValues
  mutable platform::LockWithEntryCounter sendLock;     // handing requests to the channel
  mutable platform::LockWithEntryCounter infoLock;     // infoMap, dynaInfo, search data
  mutable platform::LockWithEntryCounter pendingLock;  // pendingCommands

 private:
  // The nine search texts and what derives from them; the caller holds infoLock.
  void assignSearchData(const AP_SEARCH_DATA& data);
};
