#pragma once

// The automatic range search of the management console: while the console
// is open it sends the search request to every address of every enabled
// range, once per period, and has the 15800 server file the answers in the
// managed device table.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/WorkerThread.h"

class DatabaseManager;
class MessageSink;
class DeviceRegistry;
class SearchThreadControl;
class WindowThreadDispatcher;

class searchRangeThread : public platform::WorkerThread {
 public:
  // Sends one search to the given addresses (the search engine's, which
  // paces and stops it by the registry's management flags).
  using Sender = std::function<void(const std::vector<std::string>& targets)>;

  // `replyServer` is the UDP thread on port 15800. Warnings raised while
  // the targets are rebuilt go to `messages` on the window thread, through
  // `dispatcher`.
  searchRangeThread(DeviceRegistry& manager, DatabaseManager& database, SearchThreadControl& replyServer,
                    MessageSink& messages, WindowThreadDispatcher& dispatcher, Sender sender);
  ~searchRangeThread() override;

  // Search mode given to the 15800 server while the thread runs.
  std::uint8_t serverMode = 2;
  // Rebuild the targets from the ranges before the next search.
  std::atomic<bool> reloadTargets{true};
  // Search at the next step instead of when the period ends: the ranges
  // changed and their devices should not wait a whole period.
  std::atomic<bool> searchSoon{false};
  std::atomic<bool> stopRequest{false};
  std::atomic<bool> sending{false};

  // How many searches were sent so far (for the front end and tests).
  std::uint64_t searchesSent() const { return searchesSent_; }
  // How many times a search was due, sent or not.
  std::uint64_t duePasses() const { return duePasses_; }

 protected:
  void Execute() override;

 private:
  void rebuildTargets();
  void sendSearch();
  bool stopping() const { return stopRequest || terminated(); }

  DeviceRegistry& manager_;
  DatabaseManager& database_;
  SearchThreadControl& replyServer_;
  MessageSink& messages_;
  WindowThreadDispatcher& dispatcher_;
  Sender sender_;
  std::vector<std::string> targets_;  // the thread's alone
  std::atomic<std::uint64_t> searchesSent_{0};
  std::atomic<std::uint64_t> duePasses_{0};
};
