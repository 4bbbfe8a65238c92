#pragma once

// The device-level transfers of the configuration file, run after a web
// login. Each uses a fresh client for the device, clears transferDone, and
// on failure leaves its code in transferStatus and the client's reason in
// transferError and transferErrorCode.

#include <filesystem>
#include <string>

#include "config_transfer/HttpClient.h"
#include "device/ZIVDevice.h"

// "<MAC>-config.ini", the MAC written from the binary deviceID ("00-90-E8-
// 01-02-03"): never from the MAC text a reply carried, so a device cannot
// steer where its file goes.
std::string exportFileName(const ZIVDevice& device);

// transferOp 3; the device's config.ini into `file` (the old file is kept
// until the new one is whole). False with transferStatus 4.
bool exportToFile(ZIVDevice& device, const std::filesystem::path& file, const WebClientContext& context);
// exportToFile into `folder` / exportFileName(device).
bool exportToFolder(ZIVDevice& device, const std::filesystem::path& folder, const WebClientContext& context);

// transferOp 2; uploads `file`, confirms the import and restarts the
// device. A file that cannot be read gives 17, a refused upload or a
// confirmation without "(Updated)" gives 4, a restart that did not go
// through gives 7.
bool importFromFile(ZIVDevice& device, const std::filesystem::path& file, const WebClientContext& context);
