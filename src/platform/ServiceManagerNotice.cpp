#include "platform/ServiceManagerNotice.h"

#include <systemd/sd-daemon.h>
#include <time.h>

#include <cstdint>

namespace platform {

namespace {

// What RELOADING=1 carries so that a manager can tell this reload from an
// earlier one.
std::uint64_t monotonicMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
}

// A status line is one line of the manager's protocol.
std::string oneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

}  // namespace

ServiceManagerNotice::ServiceManagerNotice() {
  std::uint64_t usec = 0;
  // 0: keep the variables, so that the manager's settings stay visible.
  if (sd_watchdog_enabled(0, &usec) > 0 && usec > 0) watchdogPeriod_ = std::chrono::microseconds(usec);
}

void ServiceManagerNotice::send(const std::string& state) {
  // A manager that cannot be told is no reason to stop serving.
  static_cast<void>(sd_notify(0, state.c_str()));
}

void ServiceManagerNotice::ready(const std::string& status) { send("READY=1\nSTATUS=" + oneLine(status)); }

void ServiceManagerNotice::status(const std::string& status) { send("STATUS=" + oneLine(status)); }

void ServiceManagerNotice::reloading() {
  send("RELOADING=1\nMONOTONIC_USEC=" + std::to_string(monotonicMicroseconds()));
}

void ServiceManagerNotice::stopping() { send("STOPPING=1"); }

void ServiceManagerNotice::watchdogAlive() { send("WATCHDOG=1"); }

}  // namespace platform
