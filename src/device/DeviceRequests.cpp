/*
 * Turns device operations into protocol messages queued on the record's TCP channel. Every path
 * takes sendLock before reading channel, so the pointer is checked and used within one hold of the
 * lock. A missing channel or an empty message gives no id. Callers poll the returned ids with
 * resultOf and drop answers with forgetResult. The dynamic-information request also keeps its id
 * in the record, so that dynamicInformationAnswered can check it.
 */
#include "device/DeviceRequests.h"

#include "device/ZIVDevice.h"
#include "protocol/QuerySetCommand.h"

namespace {

using Guard = platform::LockWithEntryCounter::Guard;

// Requests from different threads get consecutive ids in the order they were
// queued: the send lock spans taking the channel and queueing.
RequestId enqueueOn(ZIVDevice& record, ApMessage message, bool noLogin, bool withLogin) {
  Guard guard(record.sendLock);
  // Without a channel, or with an empty message, nothing is queued.
  if (record.channel == nullptr || message.empty()) return std::nullopt;
  return record.channel->enqueue(std::move(message), noLogin, withLogin);
}

// The same, setting the channel's keepOpen in the same hold of the send lock.
RequestId enqueueKeepingOpen(ZIVDevice& record, ApMessage message, bool keepOpen) {
  Guard guard(record.sendLock);
  if (record.channel == nullptr || message.empty()) return std::nullopt;
  const std::uint32_t id = record.channel->enqueue(std::move(message), false, true);
  // keepOpen is set in the same lock hold as the enqueue, so no other sender can change it in
  // between.
  record.channel->keepOpen = keepOpen;
  return id;
}

}  // namespace

RequestId sendHello(ZIVDevice& record) {
  // Both login flags are false.
  return enqueueOn(record, buildHello(record.utilityID, record.deviceID), false, false);
}

RequestId queryBasicSettings(ZIVDevice& record, bool withLogin) {
  QuerySetCommand command;
  // Each key name is split into section and key and added to one query, in the order
  // basicSettingsKeyNames gives.
  for (const std::string& keyName : basicSettingsKeyNames()) {
    const AP_QUERY_PAIR pair = splitKeyName(keyName);
    command.add(pair.section, pair.key);
  }
  return enqueueOn(record, buildQuery(record.utilityID, record.deviceID, command.pairs()), false, withLogin);
}

RequestId setValues(ZIVDevice& record, const std::vector<AP_SET_INFO_PAIR>& values) {
  return enqueueOn(record, buildSet(record.utilityID, record.deviceID, values), false, true);
}

RequestId setStaticIp(ZIVDevice& record, const std::string& address, const std::string& mask,
                      const std::string& gateway, const std::string& dns1, const std::string& dns2) {
  // All six values go in one set message, so DHCP is turned off in the same request that sets the
  // static address.
  return setValues(record, {{"netDev1", "ipv4Addr", address},
                            {"netDev1", "ipv4Mask", mask},
                            {"netDev1", "ipv4GateWay", gateway},
                            {"netDev1", "ipv4dns1", dns1},
                            {"netDev1", "ipv4dns2", dns2},
                            {"netDev1", "dhcp", "DISABLE"}});
}

RequestId setDhcp(ZIVDevice& record) { return setValues(record, {{"netDev1", "dhcp", "ENABLE"}}); }

RequestId sendLocate(ZIVDevice& record, bool stop, bool keepOpen) {
  return enqueueKeepingOpen(record, buildLocate(record.utilityID, record.deviceID, stop), keepOpen);
}

RequestId sendReboot(ZIVDevice& record, bool keepOpen) {
  return enqueueKeepingOpen(record, buildReboot(record.utilityID, record.deviceID, 0), keepOpen);
}

RequestId queryDynamicInformation(ZIVDevice& record, bool withLogin) {
  Guard guard(record.sendLock);
  if (record.channel == nullptr) {
    // With no channel the remembered id is cleared, so dynamicInformationAnswered then reports
    // true instead of waiting for an answer that cannot come.
    record.dynaRequestId.reset();
    return std::nullopt;
  }
  const std::uint32_t id =
      record.channel->enqueue(buildDynaInfo(record.utilityID, record.deviceID), true, withLogin);
  // Every dynamic information request turns keepOpen off.
  record.channel->keepOpen = false;
  record.dynaRequestId = id;
  return id;
}

bool dynamicInformationAnswered(const ZIVDevice& record) {
  Guard guard(record.sendLock);
  if (!record.dynaRequestId) return true;
  // An outstanding id with no channel reports false.
  return record.channel != nullptr && record.channel->result(*record.dynaRequestId).has_value();
}

std::optional<AP_CMD_RESULT> resultOf(const ZIVDevice& record, std::uint32_t requestId) {
  Guard guard(record.sendLock);
  if (record.channel == nullptr) return std::nullopt;
  return record.channel->result(requestId);
}

void forgetResult(ZIVDevice& record, std::uint32_t requestId) {
  Guard guard(record.sendLock);
  if (record.channel != nullptr) record.channel->forget(requestId);
}
