#pragma once

// The dynamic information page of a device whose description brings none:
// two tabs with plain and sub-page groups and items of the kinds 2, 3 and 7.
// Built from the device's current values, so a changed address shows.

#include "SimDevice.h"
#include "SimPage.h"

SimPage buildDefaultPage(const SimDevice& device);

// The signal level shown by the default page: 0..5, or none ("N/A"); derived
// from the MAC so that devices differ and each device stays the same.
int defaultSignalLevel(const platform::MacAddress& mac);
