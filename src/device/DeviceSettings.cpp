#include "device/DeviceSettings.h"

DeviceSettings& deviceSettings() {
  static DeviceSettings settings;
  return settings;
}
