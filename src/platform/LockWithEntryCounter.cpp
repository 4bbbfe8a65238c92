/*
 * Acquire locks the mutex, then records the owner and count; release undoes these in reverse, and
 * only for the owning thread at a count of 1.
 */
#include "platform/LockWithEntryCounter.h"

namespace platform {

void LockWithEntryCounter::acquire() {
  mutex_.lock();
  owner_.store(std::this_thread::get_id());
  entryCount_.fetch_add(1);
}

void LockWithEntryCounter::release() {
  if (owner_.load() != std::this_thread::get_id()) return;
  if (entryCount_.load() != 1) return;
  entryCount_.fetch_sub(1);
  owner_.store(std::thread::id{});
  mutex_.unlock();
}

}  // namespace platform
