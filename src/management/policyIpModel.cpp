/*
 * Builds an address-range policy from a query row and keeps each range end in three forms: the
 * stored text, a 32-bit value and the parsed ipAddressClass.
 */
#include "management/policyIpModel.h"

#include "management/CppSQLite3Query.h"
#include "platform/Ipv4Text.h"

namespace {

// Parsed with LeadingZeros::readAsDecimal; any text the parser rejects gets kNoAddress.
std::uint32_t addressValue(const std::string& text) {
  return platform::parseIpv4(text, platform::LeadingZeros::readAsDecimal).value_or(policyIpModel::kNoAddress);
}

}  // namespace

policyIpModel::policyIpModel(const CppSQLite3Query& row)
    : policy_ip_id(row.intValue("policy_ip_id", 0)),
      group_id(row.intValue("group_id", 0)),
      group_name(row.textValue("group_name", "")),
      policy_enable(row.intValue("policy_enable", 0) == 1) {
  // The ends go through the setters so that the three forms of each end are filled together.
  setStart(row.textValue("start_ip", ""));
  setEnd(row.textValue("end_ip", ""));
}

void policyIpModel::setStart(const std::string& text) {
  startText = text;
  startValue = addressValue(text);
  startAddress = ipAddressClass::parse(text);
}

void policyIpModel::setEnd(const std::string& text) {
  endText = text;
  endValue = addressValue(text);
  endAddress = ipAddressClass::parse(text);
}
