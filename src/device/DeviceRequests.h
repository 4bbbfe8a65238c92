#pragma once

// The request operations of a device record: each builds its message with
// the record's utilityID as sender and deviceID as receiver, hands it to the
// record's channel under the record's send lock and returns the request id,
// or none when the record has no channel.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/TcpClient.h"

class ZIVDevice;

using RequestId = std::optional<std::uint32_t>;

// The hello that makes the device issue a login challenge.
RequestId sendHello(ZIVDevice& record);
// The eight basic settings.
RequestId queryBasicSettings(ZIVDevice& record, bool withLogin);
// A set list, with login (the IP dialogs build their own from the same keys).
RequestId setValues(ZIVDevice& record, const std::vector<AP_SET_INFO_PAIR>& values);
RequestId setStaticIp(ZIVDevice& record, const std::string& address, const std::string& mask,
                      const std::string& gateway, const std::string& dns1, const std::string& dns2);
RequestId setDhcp(ZIVDevice& record);
// LOCATE with login: `stop` false starts the device's locate signal, true
// stops it. The channel's keepOpen becomes `keepOpen`: it stays open while
// the device signals.
RequestId sendLocate(ZIVDevice& record, bool stop, bool keepOpen);
// REBOOT (value 0) with login; the channel's keepOpen becomes `keepOpen`.
// The device does not answer it.
RequestId sendReboot(ZIVDevice& record, bool keepOpen);
// The dynamic information, without login unless `withLogin`; clears the
// channel's keepOpen and remembers the id in dynaRequestId (none without a
// channel).
RequestId queryDynamicInformation(ZIVDevice& record, bool withLogin = false);

// True when no dynamic information request is outstanding or its answer came.
bool dynamicInformationAnswered(const ZIVDevice& record);
std::optional<AP_CMD_RESULT> resultOf(const ZIVDevice& record, std::uint32_t requestId);
void forgetResult(ZIVDevice& record, std::uint32_t requestId);
