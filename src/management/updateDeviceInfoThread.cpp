#include "management/updateDeviceInfoThread.h"

#include <chrono>
#include <functional>
#include <thread>

#include "common/WindowThreadDispatcher.h"
#include "registry/DeviceRegistry.h"
#include "management/DatabaseManager.h"
#include "management/ManagementSettingKeys.h"
#include "platform/LocalTime.h"

namespace {

constexpr auto kStep = std::chrono::milliseconds(100);

std::int64_t wholeSecondsNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Fills `view` from `record`; the caller holds the record's info lock.
// Reading a missing label adds it empty, as everywhere in the console.
void fillView(ManageViewDevice& view, ZIVDevice& record) {
  std::string& reportedModel = record.infoMap["Model name"];
  if (record.modelName.empty() && !reportedModel.empty()) record.modelName = reportedModel;
  view.modelText = record.modelName;
  view.deviceName = record.infoMap["Device name"];
  view.ipText = record.deviceIp;
  view.macText = record.macAddr;
  view.signalText = record.infoMap["Signal strength"];
  view.signalDbmText = record.infoMap["Signal strength (dBm)"];
  view.txRateText = record.infoMap["Transmission rate"];
  view.statusText = deviceStatusText(record.linkResult);
  view.groupId = record.groupId;
}

}  // namespace

updateDeviceInfoThread::updateDeviceInfoThread(DeviceRegistry& manager, DatabaseManager& database,
                                               std::filesystem::path programFolder)
    : manager_(manager),
      database_(database),
      logs_(std::move(programFolder), [&manager](const std::string& text) { manager.reportProblem(text); }) {
  setName("mgmt update");
}

updateDeviceInfoThread::~updateDeviceInfoThread() { stopAndWait(); }

void updateDeviceInfoThread::startUpdates(WindowThreadDispatcher& dispatcher) {
  dispatcher_ = &dispatcher;
  updatePass();
  if (!started()) start();
}

void updateDeviceInfoThread::requestPause() {
  std::lock_guard hold(controlLock_);
  pauseRequest_ = true;
}

void updateDeviceInfoThread::resume() {
  std::lock_guard hold(controlLock_);
  pauseRequest_ = false;
}

bool updateDeviceInfoThread::isPaused() const {
  std::lock_guard hold(controlLock_);
  return paused_;
}

void updateDeviceInfoThread::removeView(std::string_view macText) {
  platform::LockWithEntryCounter::Guard hold(viewLock_);
  if (const auto found = views_.find(macText); found != views_.end()) views_.erase(found);
}

void updateDeviceInfoThread::closeLogs() { logs_.closeAll(); }

void updateDeviceInfoThread::Execute() {
  WindowThreadDispatcher* dispatcher = dispatcher_;
  if (dispatcher == nullptr) return;
  std::int64_t lastPass = wholeSecondsNow();
  while (!stopping()) {
    const int period = database_.getIntProperty(ManagementSetting::refreshTime);
    bool pausedNow = false;
    {
      std::lock_guard hold(controlLock_);
      paused_ = pauseRequest_;
      pausedNow = paused_;
    }
    const std::int64_t now = wholeSecondsNow();
    if (!pausedNow && now - lastPass > period) {
      lastPass = now;
      dispatcher->runAndWait([this] { updatePass(); });
    }
    std::this_thread::sleep_for(kStep);
  }
}

void updateDeviceInfoThread::updatePass() {
  const std::string stamp = statusLogStamp(platform::localTimeNow());
  std::lock_guard table(manager_);
  for (const auto& [mac, owned] : manager_.table(DeviceTableId::directed)) {
    ZIVDevice& record = *owned;
    // The record's texts are copied under its info lock: the range search's
    // replies rewrite them on the UDP thread. The table's key is its MAC.
    std::string ip;
    std::string signalDbm;
    std::string txRate;
    {
      platform::LockWithEntryCounter::Guard views(viewLock_);
      std::unique_ptr<ManageViewDevice>& view = views_[mac];
      if (!view) view = std::make_unique<ManageViewDevice>();
      platform::LockWithEntryCounter::Guard info(record.infoLock);
      fillView(*view, record);
      ip = view->ipText;
      signalDbm = view->signalDbmText;
      txRate = view->txRateText;
    }
    if (!logs_.append(mac, ip, statusLogLine(stamp, signalDbm, txRate))) ++statusLogWriteFailures_;
  }
  ++passes_;
}

void pauseUpdates(updateDeviceInfoThread& thread, const std::function<void()>& pump) {
  thread.requestPause();
  // A thread that never ran (or has ended) has no pass to finish.
  while (thread.started() && !thread.finished() && !thread.isPaused()) {
    if (pump) pump();
    std::this_thread::sleep_for(kStep);
  }
}
