#pragma once

// manifest.json beside exported configurations, for keeping backups: per
// device the MAC, address, model, firmware, file name, size, SHA-256 and
// time of its last export into that folder. An export of some devices
// keeps the entries of the others, whose files it left alone.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Result.h"

class ZIVDevice;

struct ManifestEntry {
  std::string macAddr;
  std::string deviceIp;
  std::string modelName;
  std::string firmwareVersion;
  std::string file;  // the name in the folder
  std::uintmax_t size = 0;
  std::string sha256;
  std::string exportedAt;  // ISO 8601, UTC
};

inline constexpr char kManifestFileName[] = "manifest.json";

// The entry of `device`'s file just exported into `folder`; none when the
// file cannot be read.
std::optional<ManifestEntry> manifestEntryOf(const ZIVDevice& device, const std::filesystem::path& folder);

// Merges `entries` into the folder's manifest (an entry per MAC, sorted by
// MAC) and writes it whole, owner-only. A manifest that cannot be parsed is
// kept as manifest.json.unreadable, never overwritten.
platform::Result updateExportManifest(const std::filesystem::path& folder, const std::vector<ManifestEntry>& entries);
