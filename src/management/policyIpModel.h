#pragma once

// One address-range policy (a row of policy_ip_view): devices whose address
// lies in the range belong to the group.

#include <cstdint>
#include <string>

#include "device/ipAddressClass.h"

class CppSQLite3Query;

class policyIpModel {
 public:
  // The 32-bit value of a text that is not a dotted address.
  static constexpr std::uint32_t kNoAddress = 0xFFFFFFFFu;

  policyIpModel() = default;
  explicit policyIpModel(const CppSQLite3Query& row);

  // Each fills the text, the 32-bit value and the parts of that end.
  void setStart(const std::string& text);
  void setEnd(const std::string& text);

  int policy_ip_id = 0;
  std::string startText;
  std::uint32_t startValue = 0;
  ipAddressClass startAddress;
  std::string endText;
  std::uint32_t endValue = 0;
  ipAddressClass endAddress;
  int group_id = 0;
  std::string group_name;
  // Only a stored 1 enables a policy.
  bool policy_enable = false;
};
