/*
 * Adds host routes and neighbour (ARP) entries so that a device is reached through the adapter its
 * reply came in on. A route is added when the device's address lies outside every network of that
 * adapter. A neighbour entry binding the address to the device's MAC is added when at least two
 * records of the main table share that address on that adapter. The record's fields are copied
 * once under its infoLock. Refusals and privilege notices from the net admin helper are then
 * reported.
 */
#include "operations/HostEntries.h"

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>

#include "device/ZIVDevice.h"
#include "registry/DeviceRegistry.h"
#include "registry/SearchThreadControl.h"
#include "platform/HostRoutes.h"
#include "platform/Ipv4Text.h"

namespace {

// A snapshot taken under the record's infoLock, so that later steps, which lock the registry and
// other records, do not hold it; address is empty when deviceIp does not parse.
struct EntryTarget {
  std::optional<std::uint32_t> address;
  std::string deviceIp;
  unsigned arrivalInterface = 0;
  platform::MacAddress deviceID{};
};

EntryTarget targetOf(const ZIVDevice& record) {
  platform::LockWithEntryCounter::Guard hold(record.infoLock);
  return {platform::parseIpv4(record.deviceIp), record.deviceIp, record.arrivalInterface, record.deviceID};
}

// Records of the broadcast search table that answered through the same
// adapter with this address.
std::size_t recordsSharing(DeviceRegistry& manager, const EntryTarget& target) {
  // Each other record's infoLock is taken in turn while the registry is locked. The record being
  // served counts too when it is in the table, which is why installEntries compares the result
  // with 2.
  std::lock_guard hold(manager);
  std::size_t count = 0;
  for (const auto& [mac, other] : manager.table(DeviceTableId::main)) {
    platform::LockWithEntryCounter::Guard holdOther(other->infoLock);
    if (other->deviceIp == target.deviceIp && other->arrivalInterface == target.arrivalInterface) ++count;
  }
  return count;
}

bool onAdapterNetwork(const DeviceRegistry& manager, const EntryTarget& target) {
  for (const platform::LocalAddressEntry& own : manager.addressTable()) {
    if (own.interfaceIndex != target.arrivalInterface) continue;
    const std::optional<std::uint32_t> address = platform::parseIpv4(own.address);
    const std::optional<std::uint32_t> mask = platform::parseIpv4(own.mask);
    if (address && mask && (*address & *mask) == (*target.address & *mask)) return true;
  }
  return false;
}

std::string adapterName(const DeviceRegistry& manager, unsigned interfaceIndex) {
  for (const platform::AdapterInfo& adapter : manager.adapterList()) {
    if (adapter.interfaceIndex == interfaceIndex) return adapter.name;
  }
  // When no adapter has that index, the name reads, for example, "interface 12".
  return "interface " + std::to_string(interfaceIndex);
}

// A refusal is logged once per address; a missing privilege once per run.
void report(DeviceRegistry& manager, const EntryTarget& target, const platform::netadmin::Reply& reply) {
  platform::NetAdminClient& helper = manager.netAdmin();
  if (reply.outcome == platform::netadmin::Outcome::refused && helper.firstRefusalOf(*target.address)) {
    manager.activityLog().writeRecord(
        "000", "No host route or ARP entry for " + target.deviceIp + " on " +
                   adapterName(manager, target.arrivalInterface) + ": " +
                   std::string(platform::describeRefusal(reply.refusal)) + ".");
  }
  if (helper.takePrivilegeNotice()) manager.reportProblem(helper.privilegeNotice());
}

}  // namespace

int installEntries(const ZIVDevice& record, DeviceRegistry& manager) {
  // When host entries are disabled, nothing is added and the result is 0.
  if (!manager.hostEntriesEnabled) return 0;
  const EntryTarget target = targetOf(record);
  // Without the adapter a reply came through, the normal routing decides.
  if (!target.address || target.arrivalInterface == 0) return 0;
  const bool shared = recordsSharing(manager, target) >= 2;
  const bool onNetwork = onAdapterNetwork(manager, target);
  // A single record on the adapter's own network is left to normal address resolution.
  if (onNetwork && !shared) return 0;

  platform::NetAdminClient& helper = manager.netAdmin();
  int result = 0;
  if (!onNetwork) {
    const platform::netadmin::Reply route = helper.addRoute(*target.address, target.arrivalInterface);
    report(manager, target, route);
    // When the route fails, no neighbour entry is tried.
    if (!route) return 0;
    // The result is -1 only when the route's reply carries a count of 1; every other path returns
    // 0.
    if (route.count == 1) result = -1;
  }
  // The neighbour entry's reply is only reported and does not change the result.
  if (shared && platform::isUnicastMac(target.deviceID)) {
    report(manager, target, helper.addNeighbour(*target.address, target.arrivalInterface, target.deviceID));
  }
  return result;
}

// Unlike installEntries, this does not check hostEntriesEnabled or the arrival interface; it asks
// for every entry of the address to be removed.
void removeEntries(const ZIVDevice& record, DeviceRegistry& manager) {
  const EntryTarget target = targetOf(record);
  if (!target.address) return;
  report(manager, target, manager.netAdmin().remove(*target.address));
}
