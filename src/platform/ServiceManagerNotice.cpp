#include "platform/ServiceManagerNotice.h"

#include <dlfcn.h>
#include <systemd/sd-daemon.h>
#include <time.h>

#include <cstdint>
#include <cstdlib>

namespace platform {

namespace {

// libsystemd, loaded only under a service manager (NOTIFY_SOCKET set): every
// other run of the programs is spared the megabyte of resident memory that
// it and its libraries take.
struct Libsystemd {
  decltype(&sd_notify) notify = nullptr;
  decltype(&sd_watchdog_enabled) watchdogEnabled = nullptr;
  std::optional<std::string> problem;
};

const Libsystemd& libsystemd() {
  static const Libsystemd loaded = [] {
    Libsystemd library;
    if (std::getenv("NOTIFY_SOCKET") == nullptr) return library;
    void* handle = ::dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      library.problem = std::string("cannot load libsystemd.so.0: ") + ::dlerror();
      return library;
    }
    library.notify = reinterpret_cast<decltype(&sd_notify)>(::dlsym(handle, "sd_notify"));
    library.watchdogEnabled = reinterpret_cast<decltype(&sd_watchdog_enabled)>(::dlsym(handle, "sd_watchdog_enabled"));
    if (library.notify == nullptr || library.watchdogEnabled == nullptr) {
      library = Libsystemd{};
      library.problem = "libsystemd.so.0 lacks sd_notify or sd_watchdog_enabled";
    }
    return library;
  }();
  return loaded;
}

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
  if (libsystemd().watchdogEnabled != nullptr && libsystemd().watchdogEnabled(0, &usec) > 0 && usec > 0) {
    watchdogPeriod_ = std::chrono::microseconds(usec);
  }
}

std::optional<std::string> ServiceManagerNotice::problem() const { return libsystemd().problem; }

void ServiceManagerNotice::send(const std::string& state) {
  // A manager that cannot be told is no reason to stop serving.
  if (libsystemd().notify != nullptr) static_cast<void>(libsystemd().notify(0, state.c_str()));
}

void ServiceManagerNotice::ready(const std::string& status) { send("READY=1\nSTATUS=" + oneLine(status)); }

void ServiceManagerNotice::status(const std::string& status) { send("STATUS=" + oneLine(status)); }

void ServiceManagerNotice::reloading() {
  send("RELOADING=1\nMONOTONIC_USEC=" + std::to_string(monotonicMicroseconds()));
}

void ServiceManagerNotice::stopping() { send("STOPPING=1"); }

void ServiceManagerNotice::watchdogAlive() { send("WATCHDOG=1"); }

}  // namespace platform
