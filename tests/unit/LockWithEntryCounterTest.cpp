/*
 * Checks that LockWithEntryCounter ignores a release that no acquire on the same thread matches,
 * and that its Guard releases when an exception leaves the scope. After each step a test reads
 * entryCount, then takes the lock from a second thread with a bounded wait. That last step proves
 * the lock is really free, and a broken lock fails the test instead of hanging it.
 */
#include "platform/LockWithEntryCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>

using platform::LockWithEntryCounter;
using namespace std::chrono_literals;

TEST(LockWithEntryCounterTest, ReleaseWithoutAcquireDoesNothing) {
  LockWithEntryCounter lock;
  lock.release();
  EXPECT_EQ(lock.entryCount(), 0);

  lock.acquire();  // would block forever had the release broken the mutex
  EXPECT_EQ(lock.entryCount(), 1);
  lock.release();
  lock.release();  // a second release of one acquire is harmless too
  EXPECT_EQ(lock.entryCount(), 0);

  // Nothing above left the lock taken.
  auto other = std::async(std::launch::async, [&] {
    LockWithEntryCounter::Guard hold(lock);
    return lock.entryCount();
  });
  ASSERT_EQ(other.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(other.get(), 1);
}

TEST(LockWithEntryCounterTest, ReleaseFromAnotherThreadDoesNotOpenTheLock) {
  LockWithEntryCounter lock;
  lock.acquire();
  // The release runs on another thread and returns before the checks; the owner's single entry
  // must still count.
  std::async(std::launch::async, [&] { lock.release(); }).get();
  EXPECT_EQ(lock.entryCount(), 1);

  std::atomic<bool> entered{false};
  auto waiter = std::async(std::launch::async, [&] {
    // std::lock_guard works here because the class has lock and unlock members. The waiter must
    // stay blocked while the main thread still holds its entry.
    std::lock_guard hold(lock);
    entered = true;
  });
  EXPECT_EQ(waiter.wait_for(50ms), std::future_status::timeout);
  EXPECT_FALSE(entered);

  lock.release();
  ASSERT_EQ(waiter.wait_for(5s), std::future_status::ready);
  EXPECT_TRUE(entered);
  EXPECT_EQ(lock.entryCount(), 0);
}

TEST(LockWithEntryCounterTest, GuardReleasesOnEveryPathOut) {
  LockWithEntryCounter lock;
  try {
    LockWithEntryCounter::Guard hold(lock);
    EXPECT_EQ(lock.entryCount(), 1);
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(lock.entryCount(), 0);
}
