/*
 * Logs in to the given records one after another on a worker thread. For each record it starts a
 * device thread if there is none, then waits until loginState is non-zero and the dynamic
 * information is answered. If linkState is 2, it stops the channel and waits for that state to
 * end. It stops the channel before taking the next record, so the next login begins only after
 * this one's channel is told to stop.
 */
#include "operations/SameIPThread.h"

#include <chrono>
#include <thread>

#include "device/DeviceRequests.h"
#include "registry/DeviceRegistry.h"
#include "operations/DeviceTCPThread.h"

namespace {
using Guard = platform::LockWithEntryCounter::Guard;
constexpr auto kStep = std::chrono::milliseconds(100);
// 150 steps of 100 ms each make the 15 s limit.
constexpr int kMaxSteps = 150;  // 15 s

// The stop flag is set under the record's sendLock; a record without a channel is left as it is.
void stopChannel(ZIVDevice& record) {
  Guard guard(record.sendLock);
  if (record.channel) record.channel->stop = true;
}
}  // namespace

SameIPThread::SameIPThread(std::vector<ZIVDevice*> records, DeviceRegistry& manager)
    : records_(std::move(records)), manager_(manager) {
  setName("same-ip login");
}

SameIPThread::~SameIPThread() { stopAndWait(); }

template <typename Condition>
void SameIPThread::waitWhile(Condition condition) {
  // The condition is checked before each sleep, so a condition that is already false returns at
  // once; terminating the worker also ends the wait.
  for (int step = 0; step < kMaxSteps && !terminated() && condition(); ++step) {
    std::this_thread::sleep_for(kStep);
  }
}

void SameIPThread::Execute() {
  for (ZIVDevice* record : records_) {
    // Terminating between records leaves the remaining records untouched.
    if (terminated()) return;
    bool hasThread = false;
    {
      std::lock_guard guard(record->workerLock);
      hasThread = record->deviceThread != nullptr;
    }
    if (!hasThread) startOrWakeDeviceThread(*record, manager_);
    waitWhile([&] { return record->loginState == 0 || !dynamicInformationAnswered(*record); });
    if (record->linkState == 2) {
      stopChannel(*record);
      waitWhile([&] { return record->linkState == 2; });
    }
    // The channel is stopped in every case, including when a wait ran out its 15 s.
    stopChannel(*record);
  }
}
