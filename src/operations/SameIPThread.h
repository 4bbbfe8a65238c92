#pragma once

// Logs in to devices that share an IP address one at a time: the host route
// and static ARP entry can point at only one of them at once.

#include <vector>

#include "platform/WorkerThread.h"

class DeviceRegistry;
class ZIVDevice;

class SameIPThread : public platform::WorkerThread {
 public:
  SameIPThread(std::vector<ZIVDevice*> records, DeviceRegistry& manager);
  ~SameIPThread() override;

 protected:
  void Execute() override;

 private:
  // Waits in 100 ms steps, at most 15 s, while `condition` holds.
  template <typename Condition>
  void waitWhile(Condition condition);

  std::vector<ZIVDevice*> records_;
  DeviceRegistry& manager_;
};
