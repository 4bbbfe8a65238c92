#pragma once

// Destroys device records that have left their table, on a thread of its
// own. Destroying a record waits for its device thread to end, and that
// thread may be inside a connect or a channel loop for up to one loop wait
// after its stop: the window thread, which clears the tables, hands the
// records over instead of waiting there.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/WorkerThread.h"

class ZIVDevice;

class RecordReaper : public platform::WorkerThread {
 public:
  RecordReaper();
  // finish()
  ~RecordReaper() override;

  // Takes records whose device work has been stopped. The thread starts
  // with the first hand-over; when it cannot be started, the records are
  // destroyed here, on the caller's thread.
  void dispose(std::vector<std::unique_ptr<ZIVDevice>> records);
  // Destroys every record handed over so far and ends the thread.
  void finish();

 protected:
  void Execute() override;

 private:
  std::mutex lock_;  // queue_, finishing_
  std::condition_variable handedOver_;
  std::vector<std::unique_ptr<ZIVDevice>> queue_;
  bool finishing_ = false;
};
