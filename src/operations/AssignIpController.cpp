/*
 * Holds the single-device IP dialog's logic. Fields fill from the record's queried values, which
 * are keyed "netDev1|key", or, on the command line, from its search reply. ok() queues one SET of
 * six keys and wakes the device thread through startOrWake_; the caller runs the returned
 * controller. After that, afterWait removes the device's host entries and, after a success, asks
 * whether to search again.
 */
#include "operations/AssignIpController.h"

#include <tuple>

#include "common/MessageSink.h"
#include "common/StringTable.h"
#include "device/DeviceRequests.h"
#include "device/ZIVDevice.h"
#include "registry/DeviceRegistry.h"
#include "operations/DeviceTCPThread.h"
#include "operations/HostEntries.h"
#include "operations/RecordChannel.h"

namespace {

const char* const kSection = "netDev1";

// The field keeps "0.0.0.0" when the query did not bring the key.
void take(const std::map<std::string, std::string>& values, const char* key, std::string& field) {
  const auto found = values.find(std::string(kSection) + "|" + key);
  if (found != values.end()) field = found->second;
}

}  // namespace

AssignIpController::AssignIpController(ZIVDevice& record, DeviceRegistry& manager, StartOrWake startOrWake)
    : record_(record), manager_(manager), startOrWake_(std::move(startOrWake)) {
  // The default captures the registry by reference, so the registry must outlive the controller.
  if (!startOrWake_) startOrWake_ = [&manager](ZIVDevice& device) { startOrWakeDeviceThread(device, manager); };
}

void AssignIpController::formShow() {
  platform::LockWithEntryCounter::Guard guard(record_.resultsLock);
  const std::map<std::string, std::string>& values = record_.queryValues;
  take(values, "ipv4Addr", fields.address);
  take(values, "ipv4Mask", fields.mask);
  take(values, "ipv4GateWay", fields.gateway);
  take(values, "ipv4dns1", fields.dns1);
  take(values, "ipv4dns2", fields.dns2);
  const auto dhcp = values.find(std::string(kSection) + "|dhcp");
  // A missing DHCP key, or any value other than "DISABLE", selects DHCP.
  ipConfig_ = dhcp != values.end() && dhcp->second == "DISABLE" ? IpConfig::staticIp : IpConfig::dhcp;
}

void AssignIpController::takeUnqueriedFromSearchReply() {
  // The values are copied under the results lock, which is released before the info lock is taken,
  // so the two locks are never held together.
  std::map<std::string, std::string> queried;
  {
    platform::LockWithEntryCounter::Guard guard(record_.resultsLock);
    queried = record_.queryValues;
  }
  platform::LockWithEntryCounter::Guard info(record_.infoLock);
  const std::tuple<const char*, std::string*, const std::string*> pairs[] = {
      {"ipv4Mask", &fields.mask, &record_.netMask},
      {"ipv4GateWay", &fields.gateway, &record_.gateway},
      {"ipv4dns1", &fields.dns1, &record_.dns1},
      {"ipv4dns2", &fields.dns2, &record_.dns2}};
  for (const auto& [key, field, fromReply] : pairs) {
    // A field is overwritten only when the query lacks the key and the search reply has a
    // non-empty value.
    if (!queried.contains(std::string(kSection) + "|" + key) && !fromReply->empty()) *field = *fromReply;
  }
}

std::vector<AP_SET_INFO_PAIR> AssignIpController::setList() const {
  return {{kSection, "ipv4Addr", fields.address},
          {kSection, "ipv4Mask", fields.mask},
          {kSection, "ipv4GateWay", fields.gateway},
          {kSection, "ipv4dns1", fields.dns1},
          {kSection, "ipv4dns2", fields.dns2},
          {kSection, "dhcp", ipConfig_ == IpConfig::staticIp ? "DISABLE" : "ENABLE"}};
}

// The channel is ensured before the SET is queued. When queuing fails, the user is warned and the
// device thread is not woken.
std::optional<ProcessController> AssignIpController::ok(MessageSink& messages) {
  ensureChannel(record_, manager_);
  requestId_ = setValues(record_, setList());
  if (!requestId_) {
    messages.warning(stringResource(StringId::assignIpFailed));
    return std::nullopt;
  }
  startOrWake_(record_);
  // The controller waits up to kWaitTicks for this request's result on the record.
  return ProcessController::forSetResult(record_, *requestId_, kWaitTicks);
}

void AssignIpController::afterWait(bool waitOk, MessageSink& messages) {
  // The entries are removed however the wait ended; the question is asked only after success.
  removeEntries(record_, manager_);
  if (waitOk) searchRequested_ = messages.questionTitled(stringResource(StringId::searchDevicesQuestion),
                                                         stringResource(StringId::searchTitle));
}
