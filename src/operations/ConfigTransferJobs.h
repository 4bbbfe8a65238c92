#pragma once

// The job list of one configuration transfer run: the devices, queued with
// their operation, and the folder of an export or the file of an import.
// The run fills it, its worker takes the jobs in turn, and the progress
// window reads their status.

#include <string>
#include <vector>

#include "platform/LockWithEntryCounter.h"

class ZIVDevice;

struct ConfigTransferJobs {
  std::vector<ZIVDevice*> devices;
  std::string path;
  platform::LockWithEntryCounter lock;  // both above
};
