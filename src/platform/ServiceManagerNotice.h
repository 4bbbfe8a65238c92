#pragma once

// Tells a supervising service manager (systemd, Type=notify) how the service
// stands, through libsystemd's sd_notify: ready, reloading, stopping, a
// status line, and that it is alive for the watchdog. Without NOTIFY_SOCKET
// in the environment every call does nothing, so a program started by hand
// behaves the same.

#include <chrono>
#include <optional>
#include <string>

namespace platform {

class ServiceManagerNotice {
 public:
  ServiceManagerNotice();

  void ready(const std::string& status);
  void status(const std::string& status);
  void reloading();
  void stopping();
  void watchdogAlive();
  // Why the manager cannot be told, when one asked to be (NOTIFY_SOCKET)
  // and libsystemd cannot be loaded.
  std::optional<std::string> problem() const;
  // The watchdog's period the manager asked for, when it asked for one.
  std::optional<std::chrono::microseconds> watchdogPeriod() const { return watchdogPeriod_; }

 private:
  void send(const std::string& state);

  std::optional<std::chrono::microseconds> watchdogPeriod_;
};

}  // namespace platform
