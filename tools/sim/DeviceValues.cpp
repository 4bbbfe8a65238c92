/*
 * Keeps a device's key-value table in step with its search reply fields. fillStandard seeds the
 * table from the fields, apply checks one SET item and writes both the table entry and, for the
 * five network keys, the matching field, and takeLease later overwrites fields and table together
 * from a DHCP lease. The key constants below are the single spelling of these names, and
 * mirroredField maps each network key to its field.
 */
#include "DeviceValues.h"

#include <array>

#include "Ipv4Address.h"

namespace {

const std::string macKey = "board|deviceMACAddr";
const std::string addressKey = "netDev1|ipv4Addr";
const std::string maskKey = "netDev1|ipv4Mask";
const std::string gatewayKey = "netDev1|ipv4GateWay";
const std::string dns1Key = "netDev1|ipv4dns1";
const std::string dns2Key = "netDev1|ipv4dns2";
const std::string dhcpKey = "netDev1|dhcp";
const std::string userNameKey = "misc|username";

// The search reply field a network key mirrors; null for other keys.
std::string* mirroredField(SimDevice& device, const std::string& keyName) {
  if (keyName == addressKey) return &device.deviceIp;
  if (keyName == maskKey) return &device.netMask;
  if (keyName == gatewayKey) return &device.gateway;
  if (keyName == dns1Key) return &device.dns1;
  if (keyName == dns2Key) return &device.dns2;
  return nullptr;
}

bool isValidValue(const std::string& keyName, const std::string& value) {
  if (keyName == dhcpKey) return value == "ENABLE" || value == "DISABLE";
  if (keyName == addressKey) {
    const auto address = parseIpv4(value);
    return address && *address != 0 && *address != 0xFFFFFFFF;
  }
  if (keyName == maskKey) return parseIpv4(value).has_value();
  if (keyName == gatewayKey || keyName == dns1Key || keyName == dns2Key) {
    return value.empty() || parseIpv4(value).has_value();
  }
  return true;
}

}  // namespace

void DeviceValues::fillStandard(SimDevice& device) {
  device.values[macKey] = platform::formatMacText(device.macAddr);
  // mirroredField is non-null for each of these five keys, so the dereference holds. These entries
  // are overwritten on every call, unlike the two try_emplace entries below, which keep a value
  // the device already has.
  for (const std::string* key : {&addressKey, &maskKey, &gatewayKey, &dns1Key, &dns2Key}) {
    device.values[*key] = *mirroredField(device, *key);
  }
  device.values.try_emplace(dhcpKey, "DISABLE");
  device.values.try_emplace(userNameKey, deviceLoginUserName);
}

bool DeviceValues::isMirrored(const std::string& keyName) {
  return keyName == macKey || keyName == addressKey || keyName == maskKey ||
         keyName == gatewayKey || keyName == dns1Key || keyName == dns2Key;
}

std::optional<std::string> DeviceValues::apply(SimDevice& device, const std::string& keyName,
                                               const std::string& value) {
  const auto found = device.values.find(keyName);
  // The key must already exist, so a SET cannot add keys. An unknown key is reported before the
  // read-only and value checks.
  if (found == device.values.end()) return DeviceValueError::unknownKey;
  if (keyName == macKey) return DeviceValueError::readOnly;
  if (!isValidValue(keyName, value)) return DeviceValueError::invalidValue;
  found->second = value;
  if (std::string* field = mirroredField(device, keyName)) *field = value;
  return std::nullopt;
}

bool DeviceValues::takeLease(SimDevice& device) {
  if (!device.dhcpLease || device.values[dhcpKey] != "ENABLE") return false;
  const DhcpLease& lease = *device.dhcpLease;
  device.deviceIp = lease.deviceIp;
  device.netMask = lease.netMask;
  device.gateway = lease.gateway;
  device.dns1 = lease.dns1;
  device.dns2 = lease.dns2;
  // Refreshed after the fields so that QUERY and the next search reply show the same addresses.
  for (const std::string* key : {&addressKey, &maskKey, &gatewayKey, &dns1Key, &dns2Key}) {
    device.values[*key] = *mirroredField(device, *key);
  }
  return true;
}
