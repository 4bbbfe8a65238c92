#include "operations/DeviceTCPThread.h"

#include <chrono>

#include "device/DeviceRequests.h"
#include "device/TcpClient.h"
#include "registry/DeviceRegistry.h"
#include "operations/OpenChannel.h"
#include "platform/ThreadAllocationCache.h"

namespace {
using Guard = platform::LockWithEntryCounter::Guard;
constexpr auto kIdlePause = std::chrono::milliseconds(300);

// "dev" and the twelve hex digits of the MAC: 15 characters, the most a
// thread name can hold.
std::string threadNameOf(const ZIVDevice& record) {
  std::string name = "dev";
  for (const char c : record.macAddr) {
    if (c != '-') name += c;
  }
  return name;
}

// Clears a stop asked for before this wake: work asked for after a stop
// runs. Under the worker lock, so that a stop of the device work (which
// takes it too) is either before this, and a new thread is made, or after
// it, and wins. The caller holds record.workerLock.
void clearStop(ZIVDevice& record) {
  Guard guard(record.sendLock);
  if (record.channel) record.channel->stop = false;
}

void reportNotStarted(ZIVDevice& record, DeviceRegistry& manager, const std::string& why) {
  manager.reportDeviceThreadNotStarted("Cannot start the device thread of " + record.macAddr + ": " + why +
                                       "; the device is not reached.");
}
}  // namespace

DeviceTCPThread::DeviceTCPThread(ZIVDevice& record, DeviceRegistry& manager)
    : record_(record), manager_(manager) {
  setName(threadNameOf(record));
}

DeviceTCPThread::~DeviceTCPThread() {
  requestTerminate();
  waitFor();
}

void DeviceTCPThread::wake() {
  std::lock_guard guard(lock_);
  wake_ = true;
  wakeSignal_.notify_all();
}

void DeviceTCPThread::requestTerminate() {
  terminate();
  {
    // Ends a connect or a loop in progress within one loop wait.
    Guard guard(record_.sendLock);
    if (record_.channel) record_.channel->stop = true;
  }
  std::lock_guard guard(lock_);
  wakeSignal_.notify_all();
}

void DeviceTCPThread::serveOnce() {
  connectFailed_ = false;
  retargetChannel(record_);
  const ChannelOpening opening = openChannel(record_, manager_.deviceSettings().connectTimeoutSeconds, manager_,
                                             [this] { return terminated(); });
  // Stopped: nobody waits for this pass, and the device is not to blame.
  if (opening == ChannelOpening::stopped) return;
  if (opening == ChannelOpening::failed) {
    connectFailed_ = true;
    retargetChannel(record_);
    record_.loginState = 2;
    return;
  }
  if (ranChannel_) retargetChannel(record_);
  ranChannel_ = true;
  startChannelWork(record_, manager_);
  TcpClient* channel = nullptr;
  {
    Guard guard(record_.sendLock);
    channel = record_.channel.get();
  }
  // Only this thread destroys the channel, so it stays valid while it runs.
  if (channel != nullptr) channel->run();
}

void DeviceTCPThread::Execute() {
  platform::dropThreadAllocationCache();
  while (!terminated()) {
    bool work = false;
    {
      std::unique_lock guard(lock_);
      // A wake or a terminate request cuts the pause short.
      wakeSignal_.wait_for(guard, kIdlePause, [&] { return wake_ || terminated(); });
      work = wake_ && !terminated();
      wake_ = false;
    }
    if (work) serveOnce();
  }
  Guard guard(record_.sendLock);
  record_.channel.reset();
}

void startOrWakeDeviceWorker(ZIVDevice& record, DeviceRegistry& manager, const DeviceWorkerStart& startWorker) {
  std::lock_guard guard(record.workerLock);
  DeviceWorker* worker = record.deviceThread.get();
  if (worker != nullptr && !worker->ending()) {
    clearStop(record);
    if (record.linkState != 2) worker->wake();
    return;
  }
  // A worker that is ending is waited for before it is replaced: it may
  // still run the channel, which the new one takes over. Its work was
  // stopped, so it ends within one loop wait.
  record.deviceThread.reset();
  clearStop(record);
  platform::ResultOf<std::unique_ptr<DeviceWorker>> started = startWorker(record);
  if (!started) {
    // No worker runs the channel: the device counts as not reached (the
    // login pass and the refresh see it as locked instead of waiting), and
    // the next start-or-wake tries again.
    record.loginState = 2;
    reportNotStarted(record, manager, started.reason());
    return;
  }
  record.deviceThread = std::move(started).value();
}

void startOrWakeDeviceThread(ZIVDevice& record, DeviceRegistry& manager) {
  startOrWakeDeviceWorker(record, manager, [&manager](ZIVDevice& device) -> platform::ResultOf<std::unique_ptr<DeviceWorker>> {
    if (const DeviceWorkerStart start = manager.deviceWorkerStart()) return start(device);
    auto created = std::make_unique<DeviceTCPThread>(device, manager);
    created->setStackSize(manager.deviceSettings().deviceThreadStackBytes);
    if (const platform::Result started = created->start(); !started) return started;
    return std::unique_ptr<DeviceWorker>(std::move(created));
  });
}

void stopDeviceWork(ZIVDevice& record) {
  // The thread's terminate request comes first and the whole stop is done
  // under the worker lock: a start-or-wake either comes before it, or finds
  // the thread ending and waits for it.
  std::lock_guard guard(record.workerLock);
  if (record.deviceThread) record.deviceThread->requestTerminate();
  Guard sendGuard(record.sendLock);
  if (record.channel) {
    record.channel->stop = true;
    record.channel->device = nullptr;
  }
}
