/*
 * Records handed over are queued under one lock, and a worker thread is woken to swap the queue
 * out and destroy the batch off the lock, so a slow record destructor never holds up dispose().
 * finish() sets finishing_, wakes the thread and waits for it to destroy its last batch and
 * return.
 */
#include "registry/RecordReaper.h"

#include <utility>

#include "device/ZIVDevice.h"

RecordReaper::RecordReaper() { setName("record reaper"); }

RecordReaper::~RecordReaper() { finish(); }

void RecordReaper::dispose(std::vector<std::unique_ptr<ZIVDevice>> records) {
  if (records.empty()) return;
  {
    std::lock_guard hold(lock_);
    // When finishing has begun or the thread cannot be started, the records are destroyed below,
    // on the caller's thread.
    if (!finishing_ && (started() || start())) {
      for (auto& record : records) queue_.push_back(std::move(record));
      handedOver_.notify_one();
      return;
    }
  }
  records.clear();
}

void RecordReaper::finish() {
  {
    std::lock_guard hold(lock_);
    finishing_ = true;
    handedOver_.notify_one();
  }
  waitFor();
  queue_.clear();  // left by a thread that never ran
}

void RecordReaper::Execute() {
  for (;;) {
    std::vector<std::unique_ptr<ZIVDevice>> batch;
    bool last = false;
    {
      std::unique_lock hold(lock_);
      handedOver_.wait(hold, [this] { return finishing_ || !queue_.empty(); });
      batch.swap(queue_);
      last = finishing_;
    }
    batch.clear();  // waits for each record's device thread, off the lock
    if (last) return;
  }
}
