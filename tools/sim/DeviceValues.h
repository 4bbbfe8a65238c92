#pragma once

// The values a device serves to QUERY and takes from SET, keyed by key name
// ("section|key"). The MAC and the network keys mirror the search reply's
// fields, so a SET of the address changes what the next search reply says.

#include <optional>
#include <string>

#include "SimDevice.h"

namespace DeviceValueError {
inline constexpr char unknownKey[] = "unknown key";
inline constexpr char readOnly[] = "read only";
inline constexpr char invalidValue[] = "invalid value";
}  // namespace DeviceValueError

class DeviceValues {
 public:
  // Writes "board|deviceMACAddr" and the five netDev1 address keys from the
  // device's fields, and "netDev1|dhcp" = "DISABLE" and "misc|username" =
  // "admin" unless the device has them already.
  static void fillStandard(SimDevice& device);

  // True for the key names that fillStandard takes from the device's fields;
  // a description sets those through the fields, not through "values".
  static bool isMirrored(const std::string& keyName);

  // Applies one SET item: nothing when taken, else the error text for the
  // reply. Addresses must be dotted IPv4 (gateway and DNS may be empty),
  // "netDev1|dhcp" ENABLE or DISABLE, the MAC cannot change, and only keys the
  // device has can be set.
  static std::optional<std::string> apply(SimDevice& device, const std::string& keyName,
                                          const std::string& value);

  // After a SET: with "netDev1|dhcp" ENABLE and a lease, the device's
  // addresses (fields and values) become the lease's. True when it took one.
  static bool takeLease(SimDevice& device);
};
