#pragma once

// The "Add device" dialog without the window: the MAC and address fields,
// the group chosen through the group-choosing dialog, and OK.

#include <optional>
#include <string>

#include "management/ManagedDeviceEdits.h"
#include "management/deviceGroupModel.h"

class MessageSink;
class DeviceRegistry;

class AddDeviceController {
 public:
  struct Fields {
    std::string macAddress;
    std::string ipAddress = "0.0.0.0";
    std::string deviceGroup;  // read-only: the chosen group's name
  };

  Fields fields;
  const AddDeviceGroup& group() const { return group_; }

  // Browse group: a chosen user group is shown and kept; anything else
  // leaves Uncategorized with an empty field.
  void takeGroup(const std::optional<deviceGroupModel>& chosen);

  // OK: the device enters the managed device table under its canonical MAC
  // text, or the user is told why not and the dialog stays open (false).
  bool ok(DeviceRegistry& manager, MessageSink& messages) const;

 private:
  AddDeviceGroup group_;
};
