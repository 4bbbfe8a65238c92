#pragma once

// The console's hand edits of the managed device table: Change Group and
// Add device, with their checks and messages.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "management/deviceGroupModel.h"

class MessageSink;
class DeviceRegistry;

// Sets the group id of every selected device (by MAC text, in list order);
// the group name stays as it was until the next categorising. Refused with
// a warning when nothing is selected; nothing happens when no group was
// chosen or the user does not confirm. `updateViewRecord` (may be empty)
// brings the console's row of each device to the same id. False when
// nothing was changed.
bool changeGroupOfDevices(DeviceRegistry& manager, const std::vector<std::string>& selectedMacs,
                          const std::optional<deviceGroupModel>& chosen, MessageSink& messages,
                          const std::function<void(const std::string& mac, int groupId)>& updateViewRecord);

// The group the Add device dialog holds: a chosen user group, else
// Uncategorized with no name.
struct AddDeviceGroup {
  int id = -2;
  std::string name;
};
AddDeviceGroup addDeviceGroupChoice(const std::optional<deviceGroupModel>& chosen);

// The canonical MAC text ("00-11-22-AA-BB-CC") of a typed MAC address
// (hex pairs joined by "-", either case, surrounding blanks ignored); none
// for anything else, so that such a text can never become a table key or a
// part of a file name.
std::optional<std::string> canonicalMacText(const std::string& typed);

// Adds a device typed by hand to the managed device table. Refused with
// "Invaild mac address" for an empty text or one that is not a MAC
// address, and with "Duplicate mac address!" for one the table holds. The
// address text is kept as typed.
bool addManagedDevice(DeviceRegistry& manager, const std::string& macText, const std::string& ipText,
                      const AddDeviceGroup& group, MessageSink& messages);
