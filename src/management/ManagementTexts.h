#pragma once

// What the console's group, policy and device dialogs say to the user.

namespace ManagementText {
constexpr const char* topEntry = "Device Group";
constexpr const char* uncategorized = "Uncategorized";
// The group name a device gets when its group is gone, spelt as the
// console has always stored it.
constexpr const char* uncategorizedDeviceGroup = "Uncategrorized";

constexpr const char* selectGroup = "Please select a group.";
constexpr const char* cannotAddChildGroup = "Can't add child group.";
constexpr const char* cannotDeleteGroup = "Can't delete selected group.";
constexpr const char* confirmDeleteGroup = "Are you sure delete group?";
constexpr const char* inputString = "Please input string.";
constexpr const char* ipInvalid = "IP is invalid.";
constexpr const char* ipRangeIncorrect = "IP range is incorrect.";
constexpr const char* selectDevice = "Please select device!";
constexpr const char* confirmChangeGroup = "Are you sure change group?";
constexpr const char* invalidMac = "Invaild mac address";
constexpr const char* duplicateMac = "Duplicate mac address!";
}  // namespace ManagementText
