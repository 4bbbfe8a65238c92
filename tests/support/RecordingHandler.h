/*
 * Keeps every search reply, log text and receive problem that the UDP thread passes in, so a test
 * thread can block until enough have arrived and then read them. Each callback appends under one
 * mutex and wakes the shared condition variable. Each wait method sleeps on that condition until
 * its own list reaches the count or the timeout passes. The getters return copies taken under the
 * same lock.
 */
#pragma once

// Collects what a UDP thread hands over, so a test can wait for it.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "discovery/UdpDatagramHandler.h"

namespace testing_support {

class RecordingHandler : public UdpDatagramHandler {
 public:
  struct Reply {
    AP_MSG_HEADER header;
    AP_SEARCH_DATA data;
    std::uint8_t searchMode = 0;
    unsigned arrivalInterface = 0;
  };

  void searchReply(const AP_MSG_HEADER& header, const AP_SEARCH_DATA& data,
                   std::uint8_t searchMode, unsigned arrivalInterface) override {
    std::lock_guard lock(mutex_);
    replies_.push_back({header, data, searchMode, arrivalInterface});
    // One condition variable serves all three lists, so every waiter wakes and rechecks only its
    // own count.
    changed_.notify_all();
  }

  void logDatagram(std::string_view text) override {
    std::lock_guard lock(mutex_);
    logs_.emplace_back(text);
    changed_.notify_all();
  }

  void receiveProblem(std::string_view text) override {
    std::lock_guard lock(mutex_);
    problems_.emplace_back(text);
    changed_.notify_all();
  }

  bool waitForReplies(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // Counts are totals since construction, not new arrivals: after two replies, waitForReplies(2,
    // ...) returns true at once. On timeout it returns the predicate's value, so a count reached
    // at the last moment still gives true.
    return changed_.wait_for(lock, timeout, [&] { return replies_.size() >= count; });
  }

  bool waitForLogs(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return logs_.size() >= count; });
  }

  bool waitForProblems(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return problems_.size() >= count; });
  }

  std::vector<Reply> replies() const {
    std::lock_guard lock(mutex_);
    // A snapshot copied under the lock, so the test can read it while the UDP thread keeps
    // appending.
    return replies_;
  }

  std::vector<std::string> logs() const {
    std::lock_guard lock(mutex_);
    return logs_;
  }

  std::vector<std::string> problems() const {
    std::lock_guard lock(mutex_);
    return problems_;
  }

 private:
  // Mutable so the const getters can lock it.
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Reply> replies_;
  std::vector<std::string> logs_;
  std::vector<std::string> problems_;
};

}  // namespace testing_support
