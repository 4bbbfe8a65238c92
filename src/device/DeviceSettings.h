#pragma once

// The settings that the channels and device threads read while they run.
// One object per program, held by its SearchManager: the front end sets them
// from its settings store (and its options dialog while workers run); workers
// read them without a lock, so each is an atomic.

#include <atomic>
#include <cstddef>

struct DeviceSettings {
  std::atomic<int> connectTimeoutSeconds{10};   // "con_t"
  std::atomic<int> protocolTimeoutSeconds{200}; // "protocol_t": a silent device releases the channel after this
  std::atomic<int> upgradeTimeoutSeconds{500};  // "upg_t"
  std::atomic<bool> searchOnly{false};          // no login is attempted
  // One thread per device makes the default 8 MiB stacks add up; the
  // channel loop and the reply decoders keep their data on the heap.
  std::atomic<std::size_t> deviceThreadStackBytes{256 * 1024};
};
