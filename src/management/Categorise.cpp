/*
 * Reassigns a device's group in three passes, each overwriting the one before: a missing group
 * falls back to Uncategorized, then matching address policies apply, then matching name policies.
 * The device's info fields are read under its info lock because another thread rewrites them.
 */
#include "management/Categorise.h"

#include <string>

#include "device/ZIVDevice.h"
#include "management/DatabaseManager.h"
#include "management/GroupTree.h"
#include "management/ManagementSettingKeys.h"
#include "management/ManagementTexts.h"

namespace {

std::string deviceName(const ZIVDevice& device) {
  platform::LockWithEntryCounter::Guard hold(device.infoLock);
  const auto found = device.infoMap.find("Device name");
  return found == device.infoMap.end() ? std::string() : found->second;
}

}  // namespace

bool categorise(ZIVDevice& device, DatabaseManager& database) {
  const int before = device.groupId;
  if (!database.groupExists(device.groupId)) {
    device.groupId = kUncategorizedGroupId;
    device.groupName = ManagementText::uncategorizedDeviceGroup;
  }
  if (database.getBoolProperty(ManagementSetting::addressPolicies)) {
    // The search replies rewrite the address on the UDP thread.
    const ipAddressClass address = [&] {
      // The address is copied out under the lock so the policy walk compares a value that cannot
      // change under it.
      platform::LockWithEntryCounter::Guard hold(device.infoLock);
      return device.ipParts;
    }();
    database.forEachIpPolicy([&](const policyIpModel& policy) {
      if (!policy.policy_enable) return;
      // Both bounds are inclusive, so a policy from .10 to .20 takes both .10 and .20.
      if (address.compare(policy.startAddress) >= 0 && address.compare(policy.endAddress) <= 0) {
        device.groupId = policy.group_id;
        device.groupName = policy.group_name;
      }
    });
  }
  if (database.getBoolProperty(ManagementSetting::namePolicies)) {
    const std::string name = deviceName(device);
    database.forEachNamePolicy([&](const policyStrModel& policy) {
      // A device without a name is never moved by a name policy.
      if (!policy.policy_enable || name.empty()) return;
      if (name.find(policy.policy_string) != std::string::npos) {
        device.groupId = policy.group_id;
        device.groupName = policy.group_name;
      }
    });
  }
  // Compared with the id on entry, so a device that was moved and then moved back reports no
  // change.
  return device.groupId != before;
}
