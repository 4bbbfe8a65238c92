#include "operations/QueryInfoThreadDyna.h"

#include <chrono>
#include <thread>

#include "common/MessageSink.h"
#include "common/StringTable.h"
#include "common/WindowThreadDispatcher.h"
#include "device/DeviceRequests.h"
#include "registry/DeviceRegistry.h"
#include "operations/DeviceTCPThread.h"

namespace {
constexpr int kStepMs = 500;
}  // namespace

QueryInfoThreadDyna::QueryInfoThreadDyna(ZIVDevice* record, WaitWindowRef window, DeviceRegistry& manager,
                                         WindowThreadDispatcher& dispatcher, MessageSink& messages)
    : record_(record), window_(std::move(window)), manager_(manager), dispatcher_(dispatcher),
      messages_(messages) {
  setName("refresh");
}

QueryInfoThreadDyna::~QueryInfoThreadDyna() { stopAndWait(); }

void QueryInfoThreadDyna::Execute() {
  if (record_ == nullptr) return;
  const RequestId requestId = queryDynamicInformation(*record_);
  std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
  startOrWakeDeviceThread(*record_, manager_);

  const int limitMs = manager_.deviceSettings().connectTimeoutSeconds * 1000;
  int waitedMs = 0;
  // A request that could not be queued (no channel) never gets an answer.
  const auto answered = [&] { return requestId && resultOf(*record_, *requestId).has_value(); };
  while (waitedMs < limitMs && !terminated() && !answered()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
    waitedMs += kStepMs;
  }
  // A user who pressed "Stop" is not told that the answer is missing.
  const bool failed = waitedMs >= limitMs && !terminated();

  // One call for both, so that the window stays up under the warning.
  dispatcher_.post([window = window_, &messages = messages_, failed] {
    if (failed) messages.warning(stringResource(StringId::queryInfoFailed));
    window.closeWhenShowing();
  });
}
