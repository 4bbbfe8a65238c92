#pragma once

// The management console without its window: the opening and closing
// sequences that start and stop the range search, the polling and the
// update thread, and load and store the settings and devices. The desktop
// console's window and the command line's headless run both drive it from
// their window thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Result.h"

class DatabaseManager;
class MessageSink;
class DeviceRegistry;
class SearchThreadControl;
class WindowThreadDispatcher;
class queryManageDeviceInfoThread;
class searchRangeThread;
class updateDeviceInfoThread;
struct DeviceCredentials;

struct ManagementSessionParts {
  DeviceRegistry& manager;
  DatabaseManager& database;          // pointed at the program folder's copy
  SearchThreadControl& replyServer;   // the UDP thread on port 15800
  MessageSink& messages;
  WindowThreadDispatcher& dispatcher;  // the caller's window thread
  std::filesystem::path programFolder;
  const DeviceCredentials* credentials = nullptr;  // a management start's list
  // Sends the range search to a list of addresses: the search engine's.
  std::function<void(const std::vector<std::string>& targets)> rangeSearchSender;
};

class ManagementSession {
 public:
  // The console's connection time-out while it is open, and after it closed.
  static constexpr int kOpenConnectSeconds = 4;
  static constexpr int kClosedConnectSeconds = 10;

  explicit ManagementSession(ManagementSessionParts parts);
  ~ManagementSession();
  ManagementSession(const ManagementSession&) = delete;
  ManagementSession& operator=(const ManagementSession&) = delete;

  // The opening sequence. A failure when the database could not be read;
  // close() must still be called (it then stores nothing).
  platform::Result open();
  // The closing sequence: the threads end (running `pump`, the caller's
  // pending window-thread calls, while it waits), the device work stops,
  // the settings and devices are stored (after a whole opening only) and
  // the managed table is emptied. A failure when storing failed.
  platform::Result close(const std::function<void()>& pump);

  // Reads the ranges, groups, policies and settings from the database again,
  // as the console does after its dialogs, and has the range search use the
  // ranges at once. One line for each change (none when nothing changed);
  // a failure when the database could not be read, the tables then keep
  // what was read before the failing one.
  platform::ResultOf<std::vector<std::string>> reload();

  bool isOpen() const { return open_; }
  // The number of devices that close() stored.
  std::size_t storedDevices() const { return storedDevices_; }

  updateDeviceInfoThread* updates() { return updates_.get(); }
  searchRangeThread* rangeSearch() { return rangeSearch_.get(); }
  queryManageDeviceInfoThread* polling() { return polling_.get(); }
  std::uint64_t updatePasses() const;
  std::uint64_t pollingCycles() const;
  std::uint64_t rangeSearches() const;
  // Range passes that were due, a search sent or not (none was when auto
  // refresh is off).
  std::uint64_t rangePassesDue() const;
  // The metrics page: the devices of the last update pass and the session's
  // counters; `devicesFound`, the managed devices the search engine's
  // replies found.
  void writeMetricsPage(std::optional<std::uint64_t> devicesFound, std::string& page) const;

 private:
  platform::Result failed(const std::string& what) const;

  ManagementSessionParts parts_;
  std::unique_ptr<updateDeviceInfoThread> updates_;
  std::unique_ptr<queryManageDeviceInfoThread> polling_;
  std::unique_ptr<searchRangeThread> rangeSearch_;
  bool open_ = false;
  std::size_t storedDevices_ = 0;
};
