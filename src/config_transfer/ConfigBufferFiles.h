#pragma once

// The files the accessory route parks a configuration in between the web
// side and the serial side. They hold device secrets, so they live in the
// program folder (owner's only), never in whatever the working folder is.

#include <filesystem>

// Downloaded from the device before an export to the accessory.
inline std::filesystem::path exportBufferFile(const std::filesystem::path& programFolder) {
  return programFolder / "tempExport.txt";
}

// Read from the accessory before an import into the device.
inline std::filesystem::path importBufferFile(const std::filesystem::path& programFolder) {
  return programFolder / "tempConfig.txt";
}
