/*
 * Maps numeric message ids to fixed English texts. Lookups return an empty string for any id not
 * in the table.
 */
#include "common/StringTable.h"

#include <map>

const char* stringResource(int id) {
  // The static map is built once, on the first call, and C++ makes that initialisation
  // thread-safe. Later calls only search it. The texts are string literals, so the returned
  // pointers stay valid for the whole run and must not be freed.
  static const std::map<int, const char*> table = {
      {100, "ZIV Search Utility"},
      {101, "1.0.0 (build 1)"},
      {106, "Assign IP address OK."},
      {107, "Assign IP address failed."},
      {108, "Unlock OK."},
      {109, "Unlock failed."},
      {127, "Some of the selected devices are already unlocked."},
      {128, "Connection timeout."},
      {130, "Create a password to protect ZIV Search Utility."},
      {134, "Password is incorrect."},
      {135, "Password cannot be empty or less than four characters."},
      {136, "Password is too long. (4 ~ 32 characters)."},
      {137, "Cancel password settings?"},
      {138, "Querying device info..."},
      {145, " is not valid."},
      {146, "'New password' and 'Confirm password' are inconsistent."},
      {147, "Current password is incorrect."},
      {148, "Password is empty."},
      {149, "Password is updated."},
      {150, "Device exists in list."},
      {159, "IP is invalid."},
      {162, "Retry count:"},
      {163, "Retry interval (ms):"},
      {164, "Connection timeout (sec):"},
      {165, "Upgrade timeout (sec):"},
      {166, "Protocol timeout (msec):"},
      {172, "Please confirm the password."},
      {173, "Firmware upgrade for ZIV devices with duplicate IP addresses is not allowed."},
      {174, "Unlock for ZIV devices with duplicate IP addresses is not allowed."},
      {175, "\"Refresh all\" for ZIV devices with duplicate IP addresses is not allowed."},
      {178, "Query device info failed."},
      {182, "Confirm to stop login?\nIf stop login, some information will lose."},
      {269, "Search devices after %s seconds"},
      {1001, "Duplicate ZIV IPs are detected. Please make sure every ZIV device has unique IP address."},
      {1002, "Please select one item only."},
      {1003, "Please select at least one field."},
      {1040, "Please enter an IP address."},
      {1041, "IP Range is not in class C."},
      {1042, "IP range is incorrect."},
      {1043, "The specific ZIV device is not found."},
      {1044, "No ZIV device is found during range search."},
  };
  const auto found = table.find(id);
  // An unknown id yields "" rather than a null pointer, so callers can stream or append the result
  // without a check. For example, id 102 gives an empty message.
  return found == table.end() ? "" : found->second;
}
