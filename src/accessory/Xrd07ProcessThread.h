#pragma once

// The worker of one accessory transfer: it reads the accessory into a file
// (direction 0) or writes a file onto it (direction 1) while the window
// thread shows the wait window. The window reads `finished` from its timer
// and `result` once the worker has ended.

#include <atomic>
#include <cstdint>
#include <filesystem>

#include "accessory/Xrd07.h"
#include "platform/WorkerThread.h"

class Xrd07ProcessThread : public platform::WorkerThread {
 public:
  static constexpr std::uint8_t kRead = 0;
  static constexpr std::uint8_t kWrite = 1;

  // `link` is borrowed and must outlive the worker.
  Xrd07ProcessThread(Xrd07& link, std::filesystem::path fileName, std::uint8_t direction);
  ~Xrd07ProcessThread() override;

  std::atomic<int> result{0};
  std::atomic<bool> finished{false};

 protected:
  void Execute() override;

 private:
  Xrd07& link_;
  std::filesystem::path fileName_;
  std::uint8_t direction_;
};
