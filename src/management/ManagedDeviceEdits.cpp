/*
 * Carries out Change Group and Add device on the registry's directed table. Each lookup or record
 * edit holds the registry's own lock for just that step, and every refusal goes to the
 * MessageSink. canonicalMacText is the gate a typed MAC passes before Add device searches for or
 * stores it.
 */
#include "management/ManagedDeviceEdits.h"

#include <memory>
#include <mutex>

#include "common/MessageSink.h"
#include "registry/DeviceRegistry.h"
#include "management/GroupTree.h"
#include "management/ManagementTexts.h"
#include "platform/MacAddress.h"

namespace {

// Trims only spaces and tabs from both ends; an all-blank text gives "".
std::string withoutSurroundingBlanks(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

bool changeGroupOfDevices(DeviceRegistry& manager, const std::vector<std::string>& selectedMacs,
                          const std::optional<deviceGroupModel>& chosen, MessageSink& messages,
                          const std::function<void(const std::string& mac, int groupId)>& updateViewRecord) {
  if (selectedMacs.empty()) {
    messages.warning(ManagementText::selectDevice);
    return false;
  }
  if (!chosen) return false;
  if (!messages.question(ManagementText::confirmChangeGroup)) return false;
  for (const std::string& mac : selectedMacs) {
    {
      // The table lock covers only this lookup and write. It is released before the view callback
      // runs, so the callback never runs under it.
      std::lock_guard table(manager);
      // A MAC no longer in the table is skipped here, but its view row is still updated below.
      if (ZIVDevice* record = manager.find(mac, DeviceTableId::directed)) record->groupId = chosen->group_id;
    }
    if (updateViewRecord) updateViewRecord(mac, chosen->group_id);
  }
  return true;
}

AddDeviceGroup addDeviceGroupChoice(const std::optional<deviceGroupModel>& chosen) {
  // Only ids above 0 are kept. Id 0 and both fixed entries yield Uncategorized (-2) with an empty
  // name.
  if (chosen && chosen->group_id > 0) return {chosen->group_id, chosen->group_name};
  return {kUncategorizedGroupId, ""};
}

std::optional<std::string> canonicalMacText(const std::string& typed) {
  const std::optional<platform::MacAddress> mac = platform::parseMacText(withoutSurroundingBlanks(typed));
  if (!mac) return std::nullopt;
  return platform::formatMacText(*mac);
}

bool addManagedDevice(DeviceRegistry& manager, const std::string& macText, const std::string& ipText,
                      const AddDeviceGroup& group, MessageSink& messages) {
  const std::optional<std::string> mac = canonicalMacText(macText);
  if (!mac) {
    messages.warning(ManagementText::invalidMac);
    return false;
  }
  {
    std::lock_guard table(manager);
    if (manager.find(*mac, DeviceTableId::directed) != nullptr) {
      messages.warning(ManagementText::duplicateMac);
      return false;
    }
  }
  // The new record starts from the registry's default device password, and the group name is
  // stored exactly as the dialog held it.
  auto record = std::make_unique<ZIVDevice>(manager.defaultDevicePassword());
  record->deviceIp = ipText;
  record->ipParts = ipAddressClass::parse(ipText);
  // The key is the canonical text, so differently typed forms of one address meet the duplicate
  // check above.
  record->macAddr = *mac;
  record->groupId = group.id;
  record->groupName = group.name;
  manager.addRecord(std::move(record), DeviceTableId::directed);
  return true;
}
