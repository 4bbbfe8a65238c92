/*
 * Keeps the group picked by takeGroup so that ok adds the device under it, while the read-only
 * field shows that group's name.
 */
#include "management/AddDeviceController.h"

void AddDeviceController::takeGroup(const std::optional<deviceGroupModel>& chosen) {
  group_ = addDeviceGroupChoice(chosen);
  fields.deviceGroup = group_.name;
}

bool AddDeviceController::ok(DeviceRegistry& manager, MessageSink& messages) const {
  return addManagedDevice(manager, fields.macAddress, fields.ipAddress, group_, messages);
}
