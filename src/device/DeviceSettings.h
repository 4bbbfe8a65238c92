#pragma once

// The settings that the channels and device threads read while they run.
// The front end sets them from its settings store; workers read them without
// a lock, so each is an atomic.

#include <atomic>

struct DeviceSettings {
  std::atomic<int> connectTimeoutSeconds{10};   // "con_t"
  std::atomic<int> protocolTimeoutSeconds{200}; // "protocol_t": a silent device releases the channel after this
  std::atomic<int> upgradeTimeoutSeconds{500};  // "upg_t"
  std::atomic<bool> searchOnly{false};          // no login is attempted
};

// The process-wide settings.
DeviceSettings& deviceSettings();
