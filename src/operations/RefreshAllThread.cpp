#include "operations/RefreshAllThread.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "common/WindowThreadDispatcher.h"
#include "registry/DeviceRegistry.h"
#include "registry/SearchThreadControl.h"
#include "operations/DeviceTCPThread.h"

namespace {
constexpr auto kStartPause = std::chrono::milliseconds(500);
constexpr int kPollMs = 100;
}  // namespace

RefreshAllThread::RefreshAllThread(WaitWindowRef window, DeviceRegistry& manager,
                                   WindowThreadDispatcher& dispatcher)
    : window_(std::move(window)), manager_(manager), dispatcher_(dispatcher) {
  setName("refresh all");
}

RefreshAllThread::~RefreshAllThread() { stopAndWait(); }

void RefreshAllThread::queueRequests() {
  {
    std::lock_guard hold(manager_);
    for (const auto& [mac, record] : manager_.table(DeviceTableId::main)) {
      pending_[record.get()] = queryDynamicInformation(*record);
    }
  }
  // Waking may wait for a device thread that is ending, and such a thread
  // may itself wait for the table lock: so the threads are woken after it is
  // released. Records are destroyed only on the window thread, which waits
  // in the wait window meanwhile.
  for (const auto& [record, requestId] : pending_) startOrWakeDeviceThread(*record, manager_);
}

void RefreshAllThread::dropAnswered() {
  std::erase_if(pending_, [](const auto& entry) {
    const auto& [record, requestId] = entry;
    return requestId && resultOf(*record, *requestId).has_value();
  });
}

void RefreshAllThread::Execute() {
  std::this_thread::sleep_for(kStartPause);
  queueRequests();

  const int limitMs = manager_.deviceSettings().connectTimeoutSeconds * 1000;
  int waitedMs = 0;
  while (!terminated() && waitedMs < limitMs) {
    dropAnswered();
    if (pending_.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    waitedMs += kPollMs;
  }

  dispatcher_.post([window = window_] { window.closeWhenShowing(); });
  pending_.clear();
}
