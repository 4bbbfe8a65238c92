#include "operations/DeviceTCPThread.h"

#include <chrono>

#include "device/DeviceRequests.h"
#include "device/DeviceSettings.h"
#include "device/TcpClient.h"
#include "discovery/SearchManager.h"
#include "operations/OpenChannel.h"

namespace {
using Guard = platform::LockWithEntryCounter::Guard;
constexpr auto kIdlePause = std::chrono::milliseconds(300);
// Plenty for the channel loop and the reply decoders, which keep their data
// on the heap; one thread per device makes the default 8 MiB add up.
constexpr std::size_t kStackBytes = 256 * 1024;
}  // namespace

DeviceTCPThread::DeviceTCPThread(ZIVDevice& record, SearchManager& manager)
    : record_(record), manager_(manager) {}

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
  std::lock_guard guard(lock_);
  wakeSignal_.notify_all();
}

void DeviceTCPThread::addressCheck() {
  std::string address;
  {
    Guard guard(record_.infoLock);
    address = record_.deviceIp;
  }
  Guard guard(record_.sendLock);
  if (record_.channel && record_.channel->host() != address) record_.channel->retarget(address);
}

void DeviceTCPThread::serveOnce() {
  connectFailed_ = false;
  addressCheck();
  if (!openChannel(record_, deviceSettings().connectTimeoutSeconds, manager_)) {
    connectFailed_ = true;
    addressCheck();
    record_.loginState = 2;
    return;
  }
  if (ranChannel_) addressCheck();
  ranChannel_ = true;
  if (deviceSettings().searchOnly) {
    record_.loginState = 2;
  } else if (record_.loginState != 1) {
    sendHello(record_);
    queryBasicSettings(record_, true);
    queryDynamicInformation(record_);
  }
  TcpClient* channel = nullptr;
  {
    Guard guard(record_.sendLock);
    channel = record_.channel.get();
  }
  // Only this thread destroys the channel, so it stays valid while it runs.
  if (channel != nullptr) channel->run();
}

void DeviceTCPThread::Execute() {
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

void startOrWakeDeviceThread(ZIVDevice& record, SearchManager& manager) {
  std::lock_guard guard(record.workerLock);
  auto* thread = static_cast<DeviceTCPThread*>(record.deviceThread.get());
  if (thread != nullptr && !thread->ending()) {
    if (record.linkState != 2) thread->wake();
    return;
  }
  record.deviceThread.reset();  // a thread that is ending is waited for and replaced
  auto created = std::make_unique<DeviceTCPThread>(record, manager);
  created->setStackSize(kStackBytes);
  created->start();
  record.deviceThread = std::move(created);
}

void stopDeviceWork(ZIVDevice& record) {
  {
    Guard guard(record.sendLock);
    if (record.channel) {
      record.channel->stop = true;
      record.channel->device = nullptr;
    }
  }
  std::lock_guard guard(record.workerLock);
  if (record.deviceThread) record.deviceThread->requestTerminate();
}
