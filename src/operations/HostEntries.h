#pragma once

// The host route and static ARP entry that steer a connection to one device
// through the local interface it answered on, so that a device whose address
// is shared with other devices, or lies outside the local subnets, can still
// be reached. Run before every connection (remove, then install).
//
// The device's address comes from a search reply that anyone on the LAN can
// send, so entries are made only for an address that HostEntryAddressFilter
// lets through, and only the entries this program made are ever removed
// (kept in the search engine's HostEntryRecord, which ProgramRuntime empties
// at close and, after a crash, at the next start).
//
// Failures of the system's route and ARP services are not reported: the
// connection that follows simply fails. The first change refused for want of
// the privilege is reported once per run, through SearchManager::reportProblem.
//
// Both read the record's fields under its infoLock and the broadcast search
// table under the search engine's lock; the caller holds neither.

class SearchManager;
class ZIVDevice;

// When the record's deviceIp may have entries: for every local address equal
// to the record's utilityIp, bind deviceIp to the record's MAC with a static
// ARP entry when at least two records of the broadcast search table have
// that deviceIp; then replace our host route to deviceIp through that
// interface, or create it when there was none of ours to replace. Returns -1
// as soon as a route had to be created, else 0 (also when no local address
// matches or the address is refused).
int installEntries(const ZIVDevice& record, SearchManager& manager);

// Removes the ARP entries and host routes for deviceIp that this program
// made, on every interface; nobody else's.
void removeEntries(const ZIVDevice& record, SearchManager& manager);
