#pragma once

// The password a device has from the factory. It is a setting of the utility:
// this is its initial value, the one place it is written down; the device
// credential list's default entry replaces it at run time.

inline constexpr char defaultDevicePasswordSetting[] = "kelp";
