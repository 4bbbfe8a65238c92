#pragma once

// The login pass after a search, without the window: prepares the found
// records, starts their device threads (and the duplicate-address worker),
// and on every one-second tick reports progress until every device has
// answered, the connection time-out has passed, or nobody is waiting.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "registry/DeviceRegistry.h"

class MessageSink;
class SameIPThread;

struct LoginRow {
  int number = 0;  // from 1
  std::string modelName;
  std::string deviceIp;
  std::string state;  // "Login init", "Login success" or "Login fail"
};

class LoginController {
 public:
  // Decides every record's password before the threads start.
  using PasswordResolver = std::function<void(DeviceTable& table)>;
  static constexpr int kTimerIntervalMs = 1000;

  // `table`: the devices of the broadcast search, or of a directed one.
  LoginController(DeviceRegistry& manager, DeviceTableId table, PasswordResolver resolvePasswords = {});
  ~LoginController();
  LoginController(const LoginController&) = delete;
  LoginController& operator=(const LoginController&) = delete;

  void show();
  void tick();
  // "Stop": asks message 182; Yes ends the dialog.
  void stopPressed(MessageSink& sink);
  // Stops the timer and the duplicate-address worker (waiting for it).
  void close();

  DeviceTableId table() const { return table_; }
  bool closed() const { return closed_; }
  bool timerRunning() const { return timerRunning_; }
  bool stopEnabled() const { return stopEnabled_; }
  int ticks() const { return ticks_; }
  int progressPosition() const { return progressPosition_; }
  int progressStep() const { return progressStep_; }
  const std::string& progressText() const { return progressText_; }
  const std::vector<LoginRow>& rows() const { return rows_; }
  // The activity log record the dialog closed with, empty before.
  const std::string& closeReason() const { return closeReason_; }

 private:
  void prepareRecords();
  void finish(const std::string& logText);

  DeviceRegistry& manager_;
  DeviceTableId table_;
  PasswordResolver resolvePasswords_;
  int connectTimeout_;
  bool searchOnly_;

  std::unique_ptr<SameIPThread> sameIpThread_;
  bool closed_ = false;
  bool timerRunning_ = false;
  bool stopEnabled_ = false;
  int ticks_ = 0;
  int progressPosition_ = 5;
  int progressStep_;
  std::string progressText_;
  std::vector<LoginRow> rows_;
  std::string closeReason_;
};
