#pragma once

// The host route and permanent neighbour (ARP) entry that steer a connection
// to one device through the adapter its search reply arrived on, so that a
// device whose address is shared with other devices, or lies outside the
// adapter's network, can still be reached. Run before every connection
// (remove, then install).
//
// Entries are made only where they change something: none for a device on
// the adapter's own network whose address no other device there shares; a
// neighbour entry only for an address that two or more devices share on
// that adapter; a route for an address outside the adapter's network. The
// privileged helper makes them, after checking each against the host entry
// rule; a refusal is one activity log record per address. A missing helper
// or privilege is reported once per run, through
// DeviceRegistry::reportProblem; the connection that follows simply fails.

class DeviceRegistry;
class ZIVDevice;

// Returns -1 as soon as a route had to be created, else 0 (also when no
// entry was needed, or it was refused).
int installEntries(const ZIVDevice& record, DeviceRegistry& manager);

// Removes the entries this program made for the record's deviceIp, on every
// interface; nobody else's.
void removeEntries(const ZIVDevice& record, DeviceRegistry& manager);
