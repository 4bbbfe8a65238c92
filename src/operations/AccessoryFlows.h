#pragma once

// The two routes through the XRD-07 accessory: an export downloads the
// device's configuration into the buffer file and writes it onto the
// accessory; an import reads the accessory into the buffer file, which the
// web import then sends to the device.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "accessory/Xrd07.h"
#include "config_transfer/HttpClient.h"
#include "operations/ProcessController.h"

class ZIVDevice;

struct AccessoryRoute {
  // A new link on the chosen port.
  std::function<std::unique_ptr<Xrd07>()> makeLink;
  // Shows the wait window over `controller` until it has ended.
  std::function<void(ProcessController& controller)> showWait;
};

enum class AccessoryExportOutcome { loginFailed, exportFailed, transferFailed, exported };

// Web login (failure: the link is never made), download into `bufferFile`,
// logout, then the write to the accessory. `failureMessage` holds "XRD-07
// Fail: " and the reason after transferFailed.
AccessoryExportOutcome exportToAccessory(ZIVDevice& device, const std::filesystem::path& bufferFile,
                                         const WebClientContext& context, const AccessoryRoute& route,
                                         std::string& failureMessage);

// `file` onto the accessory, with no device involved; false with the message.
bool writeToAccessory(const std::filesystem::path& file, const AccessoryRoute& route, std::string& failureMessage);

// The accessory's configuration into `bufferFile`; false with the message.
bool importFromAccessory(const std::filesystem::path& bufferFile, const AccessoryRoute& route,
                         std::string& failureMessage);
