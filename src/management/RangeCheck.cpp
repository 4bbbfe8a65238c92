/*
 * Checks a typed range in a fixed order and stops at the first refusal, showing its warning
 * through the sink and returning the field to focus.
 */
#include "management/RangeCheck.h"

#include "common/MessageSink.h"
#include "device/ipAddressClass.h"
#include "management/ManagementTexts.h"

namespace {

bool isNetworkOrBroadcast(const ipAddressClass& address) { return address.parts[3] == 0 || address.parts[3] == 255; }

RangeCheckResult refuse(MessageSink& messages, const char* text, RangeField focus) {
  messages.warning(text);
  return {false, focus};
}

}  // namespace

RangeCheckResult checkRange(const std::string& start, const std::string& end, MessageSink& messages) {
  if (start == "0.0.0.0" || end == "0.0.0.0") return refuse(messages, ManagementText::ipInvalid, RangeField::none);
  const ipAddressClass first = ipAddressClass::parse(start);
  const ipAddressClass last = ipAddressClass::parse(end);
  if (first.compare(last) > 0) return refuse(messages, ManagementText::ipRangeIncorrect, RangeField::none);
  if (isNetworkOrBroadcast(first)) return refuse(messages, ManagementText::ipInvalid, RangeField::start);
  if (isNetworkOrBroadcast(last)) return refuse(messages, ManagementText::ipInvalid, RangeField::end);
  return {true, RangeField::none};
}
