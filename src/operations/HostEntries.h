#pragma once

// The host route and static ARP entry that steer a connection to one device
// through the local interface it answered on, so that a device whose address
// is shared with other devices, or lies outside the local subnets, can still
// be reached. Run before every connection (remove, then install).
//
// Failures of the system's route and ARP services are not reported: the
// connection that follows simply fails. A change refused for want of the
// privilege is latched in platform/HostRoutes.h (takeRoutePrivilegeNotice)
// for the caller to log once.
//
// Both read the record's fields under its infoLock and the broadcast search
// table under the search engine's lock; the caller holds neither.

class SearchManager;
class ZIVDevice;

// For every local address equal to the record's utilityIp: bind deviceIp to
// the record's MAC with a static ARP entry when at least two records of the
// broadcast search table have that deviceIp; then replace the host route to
// deviceIp through that interface, or create it when there was none to
// replace. Returns -1 as soon as a route had to be created, else 0 (also
// when no local address matches).
int installEntries(const ZIVDevice& record, SearchManager& manager);

// For every local address: delete the ARP entry of deviceIp and the host
// route to deviceIp on its interface. Errors are ignored.
void removeEntries(const ZIVDevice& record, SearchManager& manager);
