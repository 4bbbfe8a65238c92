// The device commands' command line and the printing of their results.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/CliOptions.h"
#include "cli/DeviceResultOutput.h"

namespace {

// kMac and kOther use the hyphenated uppercase spelling that parseCommandLine turns every --mac
// value into, so results can be compared with them directly.
const std::string kMac = "00-1C-5A-00-00-01";
const std::string kOther = "00-1C-5A-00-00-02";

// Each parse puts the command's own options in parsed.device. An option left off the line takes a
// default: locateSeconds 10 for locate, rebootCountdownSeconds 45 for reboot.
TEST(CliDeviceCommandLineTest, ReadsTheDevicesAndEachCommandsOwnOptions) {
  // The MAC is given in lowercase and --seconds in the name=value form, so one line checks both
  // the spelling change and that both option forms are read.
  auto parsed = parseCommandLine({"locate", "--mac", "00-1c-5a-00-00-01", "--seconds=3", "--format", "csv",
                                  "--retries", "2", "--interval", "300", "--data-dir", "/tmp/d"});
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.command, "locate");
  EXPECT_EQ(parsed.device.command, "locate");
  EXPECT_EQ(parsed.device.macs, std::vector<std::string>{kMac}) << "as the device tables spell it";
  EXPECT_EQ(parsed.device.locateSeconds, 3);
  EXPECT_EQ(parsed.device.format, OutputFormat::csv);
  EXPECT_EQ(parsed.device.retries, 2);
  EXPECT_EQ(parsed.device.intervalMs, 300);
  EXPECT_EQ(parsed.device.dataDir->string(), "/tmp/d");

  // No --seconds here, so locateSeconds falls back to 10.
  parsed = parseCommandLine({"locate", "--all"});
  ASSERT_EQ(parsed.error, "");
  EXPECT_TRUE(parsed.device.all);
  EXPECT_EQ(parsed.device.locateSeconds, 10);

  // Repeated --mac values keep the order they were given in, so kOther stays first rather than
  // being sorted after kMac.
  parsed = parseCommandLine({"reboot", "--mac", kOther, "--mac", kMac, "--wait"});
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.device.macs, (std::vector<std::string>{kOther, kMac}));
  EXPECT_TRUE(parsed.device.waitForReboot);
  // Only --wait was given, yet the countdown is 45: that value comes from the parser, not from the
  // line.
  EXPECT_EQ(parsed.device.rebootCountdownSeconds, 45);

  // The unlock password is not the login password: both may be given.
  parsed = parseCommandLine({"unlock", "--mac", kMac, "--device-password-file", "/tmp/p",
                             "--utility-password-file", "/tmp/u"});
  // For unlock the two password files are accepted together. The refusals below show that reboot
  // refuses the same pair as excluding each other.
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.device.devicePasswordFile->string(), "/tmp/p");

  // Any device command can search one address or a range instead of the broadcast.
  parsed = parseCommandLine({"reboot", "--all", "--range", "198.18.1.1-198.18.1.20"});
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.device.rangeStart, "198.18.1.1");
  EXPECT_EQ(parsed.device.rangeEnd, "198.18.1.20");
  parsed = parseCommandLine({"locate", "--mac", kMac, "--ip=198.18.1.7"});
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.device.address, "198.18.1.7");
  // directed() is true once --ip or --range was given, and false for a plain --all broadcast.
  EXPECT_TRUE(parsed.device.directed());
  EXPECT_FALSE(parseCommandLine({"locate", "--all"}).device.directed());
}

// A case passes when its error merely contains the expected piece. That lets long messages be
// matched by a telling fragment, such as "visible to every user" or the "--ip VALUE: " prefix
// placed before the address check's own text.
TEST(CliDeviceCommandLineTest, RefusesWhatItCannotUseWithAReason) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // --mac together with --all counts as naming no devices. A colon-separated MAC is refused. The
  // duplicate check runs after the spelling change, so the lowercase copy of kMac is reported in
  // its uppercase form. An option of another command is called unknown, not ignored.
  const std::vector<Case> cases = {
      {{"locate"}, "locate needs the devices: --mac M (repeatable) or --all"},
      {{"unlock", "--mac", kMac, "--all"}, "unlock needs the devices"},
      {{"reboot", "--mac", "00:1C:5A:00:00:01"}, "--mac takes a MAC address such as 00-1C-5A-00-00-01"},
      {{"reboot", "--mac"}, "--mac needs a value"},
      {{"locate", "--mac", kMac, "--mac", "00-1c-5a-00-00-01"}, "--mac 00-1C-5A-00-00-01 is given twice"},
      {{"locate", "--mac", kMac, "--seconds", "0"}, "--seconds takes a whole number from 1 to 3600"},
      {{"locate", "--mac", kMac, "--wait"}, "unknown option '--wait' for locate"},
      {{"reboot", "--mac", kMac, "--seconds", "5"}, "unknown option '--seconds' for reboot"},
      {{"unlock", "--mac", kMac, "--device-password", "x"}, "visible to every user"},
      {{"unlock", "--mac", kMac, "--utility-password=x"}, "visible to every user"},
      {{"locate", "--mac", kMac, "--format", "xml"}, "--format is table, json or csv"},
      {{"locate", "--mac", kMac, "--retries", "0"}, "--retries takes a whole number of at least 1"},
      {{"reboot", "--mac", kMac, "--device-password-file", "/tmp/p", "--utility-password-file", "/tmp/u"},
       "exclude each other"},
      {{"unlock", "--all", "--ip", "198.18.1"}, "--ip 198.18.1: "},
      {{"locate", "--all", "--range", "198.18.1.9-198.18.1.2"}, "--range 198.18.1.9-198.18.1.2: "},
      {{"reboot", "--all", "--ip", "198.18.1.2", "--range", "198.18.1.1-198.18.1.3"}, "exclude each other"},
  };
  // SCOPED_TRACE labels each failure with the case's last argument. Several cases end in the same
  // word, so the actual error is printed too.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const std::string error = parseCommandLine(c.args).error;
    // find, not equality: npos means the expected piece is absent from the error.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

// Two rows are shared by all three formats. The first, which succeeded, has a comma and quotes in
// its model name to test CSV quoting. The second, which failed, has an escape byte in its model
// name to test the table.
std::vector<CliDeviceResult> results() {
  return {{kMac, "198.18.1.1", "ZIV-AP,\"100\"", true, "rebooted and found again"},
          {kOther, "198.18.1.2", "ZIV\x1b[2J", false, "Unlock failed."}};
}

TEST(DeviceResultOutputTest, EveryFormatHasOneRowPerDeviceWithItsResult) {
  // Each row becomes an object with macAddr, deviceIp, modelName, result and detail. The ok flag
  // maps to "OK" when true and "Fail" when false.
  const nlohmann::json json = nlohmann::json::parse(formatDeviceResults(results(), OutputFormat::json));
  ASSERT_EQ(json.size(), 2u);
  EXPECT_EQ(json[0], (nlohmann::json{{"macAddr", kMac},
                                      {"deviceIp", "198.18.1.1"},
                                      {"modelName", "ZIV-AP,\"100\""},
                                      {"result", "OK"},
                                      {"detail", "rebooted and found again"}}));
  EXPECT_EQ(json[1]["result"], "Fail");

  // CSV lines end in CRLF. A field holding a comma or a quote is wrapped in quotes with its inner
  // quotes doubled. The escape byte passes through CSV unchanged; only the table replaces it.
  EXPECT_EQ(formatDeviceResults(results(), OutputFormat::csv),
            "macAddr,deviceIp,modelName,result,detail\r\n"
            "00-1C-5A-00-00-01,198.18.1.1,\"ZIV-AP,\"\"100\"\"\",OK,rebooted and found again\r\n"
            "00-1C-5A-00-00-02,198.18.1.2,ZIV\x1b[2J,Fail,Unlock failed.\r\n");

  // A table column is as wide as its longest cell plus two spaces. Worked example: the model
  // column is 12 wide from the first row's model text, plus 2, giving 14. So "Model name" (10
  // characters) is followed by 4 spaces, and "ZIV?[2J" (7 characters, escape byte turned into '?')
  // by 7.
  const std::string table = formatDeviceResults(results(), OutputFormat::table);
  EXPECT_EQ(table.find('\x1b'), std::string::npos) << "no terminal control from a device text";
  EXPECT_NE(table.find("MAC address        IP address  Model name    Result  Detail\n"), std::string::npos) << table;
  EXPECT_NE(table.find("00-1C-5A-00-00-02  198.18.1.2  ZIV?[2J       Fail    Unlock failed.\n"),
            std::string::npos)
      << table;
}

// exitStatusOf returns 0 only when the list has rows and every row's ok is true. One failed row,
// or an empty list, gives 1.
TEST(DeviceResultOutputTest, SuccessIsEveryChosenDeviceSucceeding) {
  std::vector<CliDeviceResult> rows = results();
  EXPECT_EQ(exitStatusOf(rows), 1);
  rows[1].ok = true;
  EXPECT_EQ(exitStatusOf(rows), 0);
  EXPECT_EQ(exitStatusOf({}), 1) << "nothing was done";
}

}  // namespace

namespace {

// --retry (upgradeRetries, the upgrade's own retries) and --retries (the search's) fill separate
// fields. --retry is given here in the name=value form.
TEST(CliUpgradeCommandLineTest, ReadsTheFileAndTheRolloutOptions) {
  auto parsed = parseCommandLine({"upgrade", "--file", "/tmp/f.rom", "--all", "--reboot", "--canary", "2",
                                  "--retry=3", "--verify", "2.1.0", "--retries", "4"});
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.command, "upgrade");
  EXPECT_EQ(parsed.device.firmwareFile->string(), "/tmp/f.rom");
  EXPECT_TRUE(parsed.device.rebootAfterUpgrade);
  EXPECT_EQ(parsed.device.canaryCount, 2);
  EXPECT_EQ(parsed.device.upgradeRetries, 3);
  EXPECT_EQ(parsed.device.verifyVersion, "2.1.0");
  EXPECT_EQ(parsed.device.retries, 4) << "--retries stays the search's";

  // These refusals are compared in full. A missing --file is reported before missing devices.
  // --verify= with an empty value counts as missing. --retry accepts 0 but --canary needs at least
  // 1.
  const struct {
    std::vector<std::string> args;
    std::string error;
  } refusals[] = {
      {{"upgrade", "--all"}, "upgrade needs the ROM file: --file F.rom"},
      {{"upgrade", "--file", "f.rom"}, "upgrade needs the devices: --mac M (repeatable) or --all"},
      {{"upgrade", "--file", "f.rom", "--all", "--canary", "0"},
       "--canary takes a number of devices (at least 1), not '0'"},
      {{"upgrade", "--file", "f.rom", "--all", "--retry", "-1"}, "--retry takes a whole number from 0 to 100, not '-1'"},
      {{"upgrade", "--file", "f.rom", "--all", "--verify="},
       "--verify needs the firmware version the devices must report"},
      {{"reboot", "--all", "--canary", "1"}, "unknown option '--canary' for reboot"},
  };
  // Exact equality here, unlike the contains-check of the device refusals.
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.args.back());
    EXPECT_EQ(parseCommandLine(refusal.args).error, refusal.error);
  }
}

// export takes a folder and any number of devices; import takes a file and exactly one device.
// Each command refuses the other's option as unknown.
TEST(CliConfigTransferCommandLineTest, ExportTakesAFolderImportOneDeviceAndAFile) {
  auto parsed = parseCommandLine({"export", "--to", "/tmp/backups", "--mac", kMac, "--mac", kOther});
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.device.exportFolder->string(), "/tmp/backups");
  EXPECT_EQ(parsed.device.macs, (std::vector<std::string>{kMac, kOther}));
  parsed = parseCommandLine({"import", "--file=/tmp/site.ini", "--mac", kMac});
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.device.configFile->string(), "/tmp/site.ini");

  // --all and two --mac values get the same import refusal, because import needs exactly one named
  // device. Each command names its missing file or folder before its devices.
  const struct {
    std::vector<std::string> args;
    std::string error;
  } refusals[] = {
      {{"export", "--all"}, "export needs the folder: --to DIR"},
      {{"export", "--to", "d"}, "export needs the devices: --mac M (repeatable) or --all"},
      {{"import", "--mac", kMac}, "import needs the configuration file: --file F"},
      {{"import", "--file", "a.ini", "--all"}, "import takes exactly one device: --mac M"},
      {{"import", "--file", "a.ini", "--mac", kMac, "--mac", kOther}, "import takes exactly one device: --mac M"},
      {{"import", "--to", "d", "--file", "a.ini", "--mac", kMac}, "unknown option '--to' for import"},
      {{"export", "--file", "a.ini", "--all"}, "unknown option '--file' for export"},
  };
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.args.back());
    EXPECT_EQ(parseCommandLine(refusal.args).error, refusal.error);
  }
}

}  // namespace
