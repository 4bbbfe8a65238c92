/*
 * Keeps manifest.json in an export folder up to date. manifestEntryOf reads the just-exported file
 * back to get its size and SHA-256, then copies the device's identity under its info lock.
 * updateExportManifest loads the earlier entries keyed by MAC, lays the new ones over them and
 * writes the whole document through replaceFileContents. Keying by MAC in a std::map gives one
 * entry per MAC and output sorted by MAC text.
 */
#include "cli/ExportManifest.h"

#include <cerrno>
#include <ctime>
#include <map>
#include <nlohmann/json.hpp>

#include "config_transfer/TransferSteps.h"
#include "device/ZIVDevice.h"
#include "platform/AtomicFile.h"
#include "platform/FileStart.h"
#include "platform/LocalTime.h"
#include "platform/MacAddress.h"
#include "platform/Sha256.h"

using nlohmann::ordered_json;

namespace {

// Far beyond any manifest or exported configuration.
constexpr std::size_t kLargestReadFile = 64 * 1024 * 1024;

// The whole file; none with the system's reason in `errorCode`.
std::optional<std::string> readWhole(const std::filesystem::path& file, int& errorCode) {
  // errorCode is copied even when the read succeeds, so callers see 0 on success and the system's
  // reason otherwise.
  const platform::WholeFile contents = platform::readWholeFile(file, kLargestReadFile);
  errorCode = contents.errorCode;
  // A file that did not open, or a read that failed part way, both give none; errorCode then tells
  // the two cases apart.
  if (!contents.opened || contents.errorCode != 0) return std::nullopt;
  return std::string(contents.bytes.begin(), contents.bytes.end());
}

ordered_json toJson(const ManifestEntry& entry) {
  return {{"macAddr", entry.macAddr},
          {"deviceIp", entry.deviceIp},
          {"modelName", entry.modelName},
          {"firmwareVersion", entry.firmwareVersion},
          {"file", entry.file},
          {"size", entry.size},
          {"sha256", entry.sha256},
          {"exportedAt", entry.exportedAt}};
}

// The earlier entries by MAC; false when the manifest is there but is not one.
bool readEarlier(const std::filesystem::path& manifest, std::map<std::string, ordered_json>& earlier) {
  int errorCode = 0;
  const std::optional<std::string> text = readWhole(manifest, errorCode);
  // Absent: nothing earlier. There but unreadable: not to be overwritten.
  if (!text) return errorCode == ENOENT;
  // Parsing with exceptions off turns malformed JSON into a discarded value instead of throwing.
  const ordered_json parsed = ordered_json::parse(*text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("devices") || !parsed["devices"].is_array()) {
    return false;
  }
  // Entries without a string macAddr are dropped silently. When two entries share a MAC, the later
  // one wins.
  for (const ordered_json& entry : parsed["devices"]) {
    if (entry.is_object() && entry.contains("macAddr") && entry["macAddr"].is_string()) {
      earlier[entry["macAddr"].get<std::string>()] = entry;
    }
  }
  return true;
}

}  // namespace

std::optional<ManifestEntry> manifestEntryOf(const ZIVDevice& device, const std::filesystem::path& folder) {
  ManifestEntry entry;
  entry.file = exportFileName(device);
  int errorCode = 0;
  const std::optional<std::string> bytes = readWhole(folder / entry.file, errorCode);
  // An unreadable export file gives no entry, so the manifest never describes a file it could not
  // hash.
  if (!bytes) return std::nullopt;
  entry.size = bytes->size();
  entry.sha256 = platform::sha256Hex(*bytes);
  // The timestamp is taken when the entry is built, not from the file's modification time.
  entry.exportedAt = platform::utcTimestamp(std::time(nullptr));
  // The lock is taken only after the file has been read and hashed, so no file I/O happens while
  // it is held.
  std::lock_guard hold(device.infoLock);
  // As the file's name: from the binary MAC, not the text a reply brought,
  // so that no device can take another's entry.
  entry.macAddr = platform::formatMacText(device.deviceID);
  entry.deviceIp = device.deviceIp;
  entry.modelName = device.modelName;
  entry.firmwareVersion = device.firmwareVersion;
  return entry;
}

platform::Result updateExportManifest(const std::filesystem::path& folder, const std::vector<ManifestEntry>& entries) {
  const std::filesystem::path manifest = folder / kManifestFileName;
  std::map<std::string, ordered_json> byMac;
  // An unparsable manifest is renamed aside before anything is written. If the rename fails, the
  // function returns at once and the old file stays as it was.
  if (!readEarlier(manifest, byMac)) {
    std::error_code renameError;
    std::filesystem::rename(manifest, folder / (std::string(kManifestFileName) + ".unreadable"), renameError);
    if (renameError) {
      return platform::Result::failure("manifest.json cannot be read and cannot be kept aside: " +
                                       renameError.message());
    }
    byMac.clear();
  }
  // New entries replace earlier ones with the same MAC, and the rest are kept: with earlier {A, B}
  // and new {B}, A stays as it was and B is replaced.
  for (const ManifestEntry& entry : entries) byMac[entry.macAddr] = toJson(entry);
  ordered_json devices = ordered_json::array();
  // Iterating the map yields keys in ascending order, so the devices array comes out sorted by MAC
  // text.
  for (auto& [mac, entry] : byMac) devices.push_back(std::move(entry));
  const ordered_json document = {{"devices", std::move(devices)}};
  return platform::replaceFileContents(manifest,
                                      document.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n");
}
