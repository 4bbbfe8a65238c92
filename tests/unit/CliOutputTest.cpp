// The command line's parsing and its printing of device texts, which come
// from the network.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/CliOptions.h"
#include "cli/DeviceListOutput.h"

namespace {

// The first list holds nine texts in the order of the JSON keys modelName through firmwareVersion,
// and the last list fills adapter with two entries. The nullopt and {} fields are not checked by
// these tests.
CliDeviceRow row(const std::string& mac, const std::string& model) {
  return {{model, "198.18.1.2", mac, "255.255.255.0", "198.18.1.1", "198.18.1.3", "0.0.0.0",
           "198.18.0.1", "V1.0"},
          std::nullopt,
          {},
          {"eth0 198.18.0.1", "eth1 198.19.0.1"}};
}

// Separate-value and name=value forms are mixed on one line. Both must be read.
TEST(CliOptionsTest, ParsesSearchOptionsInBothForms) {
  const auto parsed = parseCommandLine({"search", "--retries", "3", "--interval=250",
                                        "--data-dir", "/tmp/x", "--format=csv"});
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.command, "search");
  EXPECT_EQ(parsed.search.retries, 3);
  EXPECT_EQ(parsed.search.intervalMs, 250);
  EXPECT_EQ(parsed.search.dataDir->string(), "/tmp/x");
  EXPECT_EQ(parsed.search.format, OutputFormat::csv);

  // Without them the settings file decides, as in the desktop program.
  const auto defaults = parseCommandLine({"search"});
  EXPECT_FALSE(defaults.search.retries.has_value());
  EXPECT_FALSE(defaults.search.intervalMs.has_value());
  EXPECT_EQ(defaults.search.format, OutputFormat::table);
  EXPECT_FALSE(defaults.search.dataDir.has_value());
}

TEST(CliOptionsTest, RefusesWhatItCannotUse) {
  // Each line only needs some error. Covered: zero, negative, non-numeric and trailing-letter
  // numbers; an empty --data-dir=; unknown options; locate without devices; inline passwords; a
  // password-file option without a path; and both password files together.
  const std::vector<std::vector<std::string>> invalid = {
      {"search", "--retries", "0"},   {"search", "--retries", "x"}, {"search", "--retries"},
      {"search", "--interval", "-5"}, {"search", "--format", "xml"}, {"search", "--data-dir="},
      {"search", "--bogus"},          {"locate"},                     {"search", "--retries", "3x"},
      // A password on the command line shows in the process list.
      {"search", "--device-password", "kelp"}, {"search", "--device-password=kelp"},
      {"search", "--device-password-file"}, {"search", "--utility-password", "secret"},
      {"search", "--utility-password=secret"}, {"search", "--utility-password-file"},
      {"search", "--utility-password-file", "/tmp/u", "--device-password-file", "/tmp/d"}};
  for (const auto& args : invalid) {
    EXPECT_NE(parseCommandLine(args).error, "") << args.back();
  }
  // An empty command line is not an error; it selects help.
  EXPECT_EQ(parseCommandLine({}).command, "help");
  // --login with a single password file is accepted, and the path is kept.
  const auto login = parseCommandLine({"search", "--login", "--device-password-file", "/tmp/pw"});
  ASSERT_EQ(login.error, "");
  EXPECT_TRUE(login.search.login);
  EXPECT_EQ(login.search.devicePasswordFile->string(), "/tmp/pw");
  const auto managed = parseCommandLine({"search", "--login", "--utility-password-file=/tmp/u"});
  ASSERT_EQ(managed.error, "");
  EXPECT_EQ(managed.search.utilityPasswordFile->string(), "/tmp/u");
}

// ordered_json keeps the keys in printed order, so the test checks field order, not just presence.
TEST(DeviceListOutputTest, JsonHasTheRecordFieldNamesAndSurvivesBytesThatAreNotUtf8) {
  const std::string text = formatDeviceList({row("00-1C-5A-00-00-01", "bad\xff\"model\n")}, OutputFormat::json);
  const auto parsed = nlohmann::ordered_json::parse(text);
  ASSERT_EQ(parsed.size(), 1u);
  const std::vector<std::string> keys{"modelName", "deviceIp", "macAddr", "netMask", "gateway",
                                      "dns1",      "dns2",     "utilityIp", "firmwareVersion", "adapter"};
  std::vector<std::string> seen;
  for (const auto& item : parsed[0].items()) seen.push_back(item.key());
  EXPECT_EQ(seen, keys);
  // The byte that is not UTF-8 comes back as the UTF-8 replacement character, so the output still
  // parses. The quote and the newline come back unchanged after JSON escaping.
  EXPECT_EQ(parsed[0]["modelName"], "bad\xEF\xBF\xBD\"model\n");
  // A device seen through two adapters names both.
  EXPECT_EQ(parsed[0]["adapter"], nlohmann::ordered_json::array({"eth0 198.18.0.1", "eth1 198.19.0.1"}));
  // An empty list still prints a JSON array and a newline.
  EXPECT_EQ(formatDeviceList({}, OutputFormat::json), "[]\n");
}

TEST(DeviceListOutputTest, CsvQuotesTextsThatWouldBreakTheRow) {
  // The model text holds a comma, quotes and CRLF, each of which would break a CSV row unless
  // quoted.
  const std::string text = formatDeviceList({row("00-1C-5A-00-00-01", "a,\"b\"\r\nc")}, OutputFormat::csv);
  const std::string header =
      "modelName,deviceIp,macAddr,netMask,gateway,dns1,dns2,utilityIp,firmwareVersion,adapter\r\n";
  ASSERT_EQ(text.rfind(header, 0), 0u);
  // The adapters are joined with ", ". That puts a comma in the field, so it is quoted too.
  EXPECT_EQ(text.substr(header.size()),
            "\"a,\"\"b\"\"\r\nc\",198.18.1.2,00-1C-5A-00-00-01,255.255.255.0,198.18.1.1,"
            "198.18.1.3,0.0.0.0,198.18.0.1,V1.0,\"eth0 198.18.0.1, eth1 198.19.0.1\"\r\n");
}

// Control bytes in device texts become '?' in the table.
TEST(DeviceListOutputTest, TableKeepsTerminalControlCharactersOut) {
  const std::string text =
      formatDeviceList({row("00-1C-5A-00-00-01", "\x1b[2Jevil\x07")}, OutputFormat::table);
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  EXPECT_EQ(text.find('\x07'), std::string::npos);
  EXPECT_NE(text.find("?[2Jevil?"), std::string::npos);
  EXPECT_NE(text.find("Adapter"), std::string::npos);
  EXPECT_NE(text.find("eth0 198.18.0.1, eth1 198.19.0.1"), std::string::npos);
  // One header line plus one device row: exactly two newlines, so no device text may add a line.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
}

}  // namespace
