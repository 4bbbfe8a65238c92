#pragma once

// What the console's range, property and Add Group dialogs say to the user.

namespace ManagementDialogText {
constexpr const char* selectItem = "Please select an item.";
constexpr const char* refreshIntervalTooShort = "Refreash interval can't less than 1 Sec.";
constexpr const char* queryIntervalTooShort = "Query Info Interval can't less than 1 Sec.";
constexpr const char* searchIntervalTooShort = "Search device interval can't less than 1 Sec.";

constexpr const char* groupNameCaption = "Input";
constexpr const char* groupNamePrompt = "Please key in group name.";
}  // namespace ManagementDialogText
