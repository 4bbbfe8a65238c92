#pragma once

// A mutual-exclusion lock paired with an entry counter: acquiring enters the
// lock and counts; releasing leaves it only when the count is exactly 1 and
// the caller is the thread that entered, so a release without a matching
// acquire does nothing. A thread never acquires such a lock twice (it would
// block on itself).

#include <atomic>
#include <mutex>
#include <thread>

namespace platform {

class LockWithEntryCounter {
 public:
  LockWithEntryCounter() = default;
  LockWithEntryCounter(const LockWithEntryCounter&) = delete;
  LockWithEntryCounter& operator=(const LockWithEntryCounter&) = delete;

  void acquire();
  void release();

  // 1 while some thread holds the lock, else 0.
  int entryCount() const { return entryCount_.load(); }

  // The standard names, so that std::lock_guard and std::scoped_lock work too.
  void lock() { acquire(); }
  void unlock() { release(); }

  // Holds the lock for one scope, on every path out of it.
  class Guard {
   public:
    explicit Guard(LockWithEntryCounter& lock) : lock_(lock) { lock_.acquire(); }
    ~Guard() { lock_.release(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    LockWithEntryCounter& lock_;
  };

 private:
  std::mutex mutex_;
  std::atomic<int> entryCount_{0};
  // Which thread entered: a release from any other thread must not unlock a
  // mutex it does not own.
  std::atomic<std::thread::id> owner_{};
};

}  // namespace platform
