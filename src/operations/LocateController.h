#pragma once

// The locate dialog's logic, without the window: the device signals its
// position while the dialog is open. The window calls start() before it
// shows, tick() on its one-second timer, ok() for its button and finish()
// once it has closed.

#include <functional>
#include <string>

#include "device/DeviceRequests.h"

class MessageSink;
class DeviceRegistry;
class ZIVDevice;

class LocateController {
 public:
  using StartOrWake = std::function<void(ZIVDevice&)>;
  static constexpr int kTimerIntervalMs = 1000;

  // The record is borrowed and must outlive the controller. `startOrWake`
  // starts or wakes the record's device thread; empty: the operations'
  // device thread (startOrWakeDeviceThread).
  LocateController(ZIVDevice& record, DeviceRegistry& manager, StartOrWake startOrWake = {});

  // Queues the start of the locate signal with login, keeps the channel
  // open, and starts or wakes the device thread, noting whether it existed.
  void start();
  // One timer tick: when the device thread's last attempt to open the
  // channel failed, warns "Connection timeout." once and stops the timer.
  void tick(MessageSink& messages);
  // "OK": the timer stops and the dialog closes.
  void ok();
  // After the dialog: the stop of the locate signal goes out only when the
  // device thread existed before start() and its connection did not fail;
  // otherwise the channel is only released (keepOpen cleared).
  void finish();

  // What the dialog shows, as the record had it when the controller was made.
  const std::string& modelName() const { return modelName_; }
  const std::string& deviceIp() const { return deviceIp_; }
  const std::string& macAddr() const { return macAddr_; }
  const std::string& netMask() const { return netMask_; }

  bool timerRunning() const { return timerRunning_; }
  bool closed() const { return closed_; }
  bool threadExistedBefore() const { return threadExisted_; }
  // The LOCATE requests queued: the start by start(), the stop by finish().
  RequestId startRequest() const { return startRequest_; }
  RequestId stopRequest() const { return stopRequest_; }

 private:
  ZIVDevice& record_;
  DeviceRegistry& manager_;
  StartOrWake startOrWake_;
  std::string modelName_;
  std::string deviceIp_;
  std::string macAddr_;
  std::string netMask_;
  bool started_ = false;
  bool threadExisted_ = false;
  bool timerRunning_ = false;
  bool closed_ = false;
  bool finished_ = false;
  RequestId startRequest_;
  RequestId stopRequest_;
};

// The record's device thread exists and its last attempt to open the
// channel failed.
bool deviceConnectFailed(const ZIVDevice& record);
