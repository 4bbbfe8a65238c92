#pragma once

// A device command queues its requests on the record's channel; a record
// that never had one (no login pass ran over it) gets one here, not yet
// connected, as the login pass gives it.

class DeviceRegistry;
class ZIVDevice;

// Creates the record's channel (host deviceIp, port 5801, the manager's
// reply handlers) when it has none.
void ensureChannel(ZIVDevice& record, DeviceRegistry& manager);
