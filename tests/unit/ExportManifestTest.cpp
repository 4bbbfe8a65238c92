// manifest.json of ziv-cli export: its entries are keyed by the devices'
// binary MACs, and a manifest that is there but cannot be read is kept
// aside, never overwritten.

#include "cli/ExportManifest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "config_transfer/TransferSteps.h"
#include "device/ZIVDevice.h"
#include "support/ResultAssertions.h"
#include "support/TempFolder.h"

namespace {

using testing_support::readFile;
using testing_support::TempFolder;

// A device whose reply claimed `macText`, and its exported file.
ManifestEntry exported(const std::filesystem::path& folder, std::uint8_t last, const std::string& macText) {
  ZIVDevice device;
  device.deviceID = {0x00, 0x1C, 0x5A, 0x00, 0x00, last};
  device.macAddr = macText;
  std::ofstream(folder / exportFileName(device)) << "[misc]\r\nname=" << int{last} << "\r\n";
  const std::optional<ManifestEntry> entry = manifestEntryOf(device, folder);
  EXPECT_TRUE(entry.has_value());
  return entry.value_or(ManifestEntry{});
}

TEST(ExportManifestTest, EntriesAreKeyedByTheBinaryMacNotTheTextARepliesClaims) {
  TempFolder folder("manifest-keys");
  // The second device claims the first one's MAC text.
  const std::vector<ManifestEntry> entries = {exported(folder.path(), 1, "00-1C-5A-00-00-01"),
                                              exported(folder.path(), 2, "00-1C-5A-00-00-01")};
  ASSERT_TRUE(succeeded(updateExportManifest(folder.path(), entries)));
  const nlohmann::json manifest = nlohmann::json::parse(readFile(folder.path() / kManifestFileName));
  ASSERT_EQ(manifest["devices"].size(), 2u) << manifest.dump();
  EXPECT_EQ(manifest["devices"][0]["macAddr"], "00-1C-5A-00-00-01");
  EXPECT_EQ(manifest["devices"][1]["macAddr"], "00-1C-5A-00-00-02");
  EXPECT_EQ(manifest["devices"][1]["file"], "00-1C-5A-00-00-02-config.ini");
}

TEST(ExportManifestTest, AManifestThatCannotBeReadIsKeptAside) {
  TempFolder folder("manifest-unreadable");
  // Not a file that can be read (a folder: the tests run as root, for whom
  // no file mode forbids reading).
  std::filesystem::create_directory(folder.path() / kManifestFileName);
  std::ofstream(folder.path() / kManifestFileName / "kept") << "earlier";
  ASSERT_TRUE(succeeded(updateExportManifest(folder.path(), {exported(folder.path(), 3, "00-1C-5A-00-00-03")})));
  EXPECT_EQ(readFile(folder.path() / "manifest.json.unreadable" / "kept"), "earlier");
  const nlohmann::json manifest = nlohmann::json::parse(readFile(folder.path() / kManifestFileName));
  EXPECT_EQ(manifest["devices"].size(), 1u);
}

}  // namespace
