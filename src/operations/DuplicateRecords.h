#pragma once

// Devices that share one IP address: a record is a duplicate when another
// record of the same table has the same deviceIp text and a different
// macAddr. Such devices can be reached only one at a time.

#include <vector>

#include "registry/DeviceRegistry.h"

// The duplicates of `table` in table (MAC text) order. The caller holds the
// search engine's lock and no record's infoLock.
std::vector<ZIVDevice*> duplicateRecords(const DeviceTable& table);
