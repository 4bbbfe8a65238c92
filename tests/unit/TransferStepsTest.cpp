// The export and import steps' own rules, without a device: where an export
// goes, and an import of a file that cannot be read.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "config_transfer/TransferStatus.h"
#include "config_transfer/TransferSteps.h"
#include "device/ZIVDevice.h"
#include "support/TempFolder.h"

namespace {

TEST(TransferStepsTest, ExportFileIsNamedFromTheBinaryMac) {
  struct Case {
    platform::MacAddress deviceID;
    std::string macText;  // what the device's reply said
    std::string fileName;
  };
  const std::vector<Case> cases = {
      {{0x00, 0x90, 0xE8, 0x01, 0x02, 0x03}, "00-90-E8-01-02-03", "00-90-E8-01-02-03-config.ini"},
      {{0x0A, 0xBC, 0xDE, 0xF0, 0x00, 0xFF}, "0a-bc-de-f0-00-ff", "0A-BC-DE-F0-00-FF-config.ini"},
      // A reply's MAC text never steers the path.
      {{0x00, 0x90, 0xE8, 0x01, 0x02, 0x04}, "../../.ssh/authorized_keys", "00-90-E8-01-02-04-config.ini"},
  };
  for (const Case& c : cases) {
    ZIVDevice device;
    device.deviceID = c.deviceID;
    device.macAddr = c.macText;
    EXPECT_EQ(exportFileName(device), c.fileName) << c.macText;
  }
}

// A missing file, a folder or a FIFO given as the file: refused as a file
// that cannot be opened, before anything is sent (a folder used to crash the
// reader, a FIFO to block it).
TEST(TransferStepsTest, ImportOfAnUnreadableFileSendsNothing) {
  testing_support::TempFolder folder("transfer-steps");
  ASSERT_EQ(::mkfifo((folder.path() / "pipe").c_str(), 0600), 0);
  const struct {
    std::filesystem::path file;
    int code;
  } cases[] = {{folder.path() / "missing.ini", ENOENT}, {folder.path(), EISDIR}, {folder.path() / "pipe", EINVAL}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ZIVDevice device;
    // Loopback only, should the step ever send before looking at the file.
    device.deviceIp = "127.0.0.1";
    EXPECT_FALSE(importFromFile(device, c.file, {}));
    EXPECT_EQ(device.transferStatus, TransferStatus::fileNotFound);
    EXPECT_EQ(device.transferOp, 2);
    EXPECT_EQ(device.transferError, "open file failed error code:" + std::to_string(c.code));
    EXPECT_EQ(device.transferErrorCode, c.code);
    EXPECT_FALSE(device.transferDone);
  }
}

}  // namespace
