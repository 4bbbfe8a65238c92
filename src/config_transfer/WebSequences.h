#pragma once

// The device-level web login and logout. Each runs a fresh client for the
// device; a failed step leaves its code in transferStatus and the client's
// reason in transferError and transferErrorCode.

#include "config_transfer/HttpClient.h"
#include "device/ZIVDevice.h"

bool webLogin(ZIVDevice& device, const WebClientContext& context);
bool webLogout(ZIVDevice& device, const WebClientContext& context);
