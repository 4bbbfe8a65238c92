// `ziv-cli search` end to end: the program in one private namespace, ziv-sim
// with its devices in another.

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "support/NetnsLab.h"
#include "support/TempFolder.h"
#include "support/TwoHostTest.h"
#include "support/WaitUntil.h"

using namespace std::chrono_literals;
using nlohmann::json;
using testing_support::LabProcess;
using testing_support::NetnsLab;
using testing_support::TempFolder;

namespace {

using testing_support::waitUntil;

const std::string kCli = std::string(ZIV_BIN_DIR) + "/ziv-cli";

json simDevice(const std::string& mac, const std::string& ip, const std::string& model,
               const std::string& firmware, const std::string& replyMode) {
  return {{"macAddr", mac},          {"deviceIp", ip},         {"netMask", "255.255.0.0"},
          {"gateway", "198.18.0.254"}, {"dns1", "198.18.0.253"}, {"dns2", "198.18.0.252"},
          {"modelName", model},      {"firmwareVersion", firmware}, {"replyMode", replyMode}};
}

class CliSearchTest : public testing_support::TwoHostTest {
 protected:
  void startSimWith(const json& devices) {
    const auto file = data_.path() / "devices.json";
    std::ofstream(file) << json{{"devices", devices}}.dump();
    startSim({"--devices", file.string()});
  }

  // Runs a search and returns the parsed JSON output.
  json searchJson(std::vector<std::string> extra = {"--retries", "2", "--interval", "400"}) {
    std::vector<std::string> args{kCli, "search", "--format", "json", "--data-dir", data_.path().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::string output;
    EXPECT_EQ(lab_.exec(utility_, args, &output), 0);
    return json::parse(output);
  }

  std::string todaysLog() {
    return testing_support::readFile(data_.path() / "LOGFILES" / testing_support::todaysLogFileName());
  }

  // Starts `ziv-cli search` on data_ with its standard error (the progress
  // lines) going to a file, so that the test can follow the running search.
  LabProcess spawnSearch(const std::vector<std::string>& extra) {
    std::string command = "exec " + kCli + " search --data-dir '" + data_.path().string() + "'";
    for (const std::string& arg : extra) command += " '" + arg + "'";
    command += " 2>'" + standardErrorFile().string() + "'";
    return lab_.spawn(utility_, {"sh", "-c", command});
  }

  std::filesystem::path standardErrorFile() const { return data_.path() / "stderr.txt"; }
  std::string standardError() const { return testing_support::readFile(standardErrorFile()); }

  // The program ends its search on SIGTERM and still writes its list.
  static int stopSearch(LabProcess& search, std::string& output) {
    ::kill(search.pid(), SIGTERM);
    return search.finish(output, 30s);
  }

  TempFolder data_{"cli"};
};

TEST_F(CliSearchTest, JsonListsExactlyTheSimulatedDevicesWithEveryFieldInMacOrder) {
  json devices = json::array();
  devices.push_back(simDevice("00-1C-5A-00-00-30", "198.18.1.30", "ZIV-W5200", "V2.1.0", "unicast"));
  devices.push_back(simDevice("00-1C-5A-00-00-10", "198.18.1.10", "ZIV-AP100", "V1.0.9", "broadcast"));
  // Texts that fill their reply fields to the last byte, without a NUL.
  devices.push_back(simDevice("00-1C-5A-00-00-20", "198.18.1.20", std::string(33, 'M'),
                              std::string(25, 'F'), "unicast"));
  devices.push_back(simDevice("00-1C-5A-00-00-0A", "198.18.2.1", "ZIV-C10", "V3", "broadcast"));
  startSimWith(devices);

  const json found = searchJson();
  ASSERT_EQ(found.size(), 4u) << found.dump(1);
  const std::vector<std::string> macOrder{"00-1C-5A-00-00-0A", "00-1C-5A-00-00-10", "00-1C-5A-00-00-20",
                                          "00-1C-5A-00-00-30"};
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i]["macAddr"], macOrder[i]);
    json expected;
    for (const json& device : devices) {
      if (device["macAddr"] == macOrder[i]) expected = device;
    }
    expected.erase("replyMode");
    expected["utilityIp"] = "198.18.0.1";
    expected["adapter"] = json::array({"eth0 198.18.0.1"});
    EXPECT_EQ(found[i], expected) << "row " << i;
  }

  const std::string log = todaysLog();
  EXPECT_NE(log.find(">"), std::string::npos);
  EXPECT_EQ(log.rfind("<000>", 0), 0u) << log;
  EXPECT_NE(log.find("INFO:ZIV Search Utility Start.\r\n"), std::string::npos);
  EXPECT_NE(log.find("<********>"), std::string::npos);
  EXPECT_NE(log.find("INFO:Amount of Search Device: 4\r\n"), std::string::npos) << log;
}

TEST_F(CliSearchTest, FiveHundredDevicesAreAllFoundInOneDefaultSearch) {
  startSim({"--count", "500", "--net", "198.18.4.0/22", "--broadcast-every", "5"});
  const json found = searchJson({});
  std::set<std::string> macs;
  for (const json& row : found) macs.insert(row["macAddr"].get<std::string>());
  EXPECT_EQ(found.size(), 500u);
  EXPECT_EQ(macs.size(), 500u);
  EXPECT_NE(todaysLog().find("INFO:Amount of Search Device: 500\r\n"), std::string::npos);
}

TEST_F(CliSearchTest, ASearchThatNobodyAnswersNamesTheFirewallOnlyThen) {
  const std::string notice = "No device answered on any adapter. A host firewall may be dropping the replies";
  // Standard error (where the notice goes) together with standard output.
  const auto searchOutput = [this] {
    std::string output;
    EXPECT_EQ(lab_.exec(utility_, {"sh", "-c", "exec \"$0\" \"$@\" 2>&1", kCli, "search", "--retries", "2",
                                   "--interval", "300", "--data-dir", data_.path().string()},
                        &output),
              0);
    return output;
  };

  const std::string silent = searchOutput();
  EXPECT_NE(silent.find(notice), std::string::npos) << silent;
  EXPECT_NE(todaysLog().find(notice), std::string::npos);

  startSimWith(json::array({simDevice("00-1C-5A-00-00-01", "198.18.1.10", "ZIV-AP100", "V1", "unicast")}));
  const std::string answered = searchOutput();
  EXPECT_EQ(answered.find(notice), std::string::npos) << answered;
}

TEST_F(CliSearchTest, DeviceWithANewAddressIsListedOnceWithIt) {
  startSimWith(json::array({simDevice("00-1C-5A-00-00-01", "198.18.1.10", "ZIV-AP100", "V1", "unicast"),
                            simDevice("00-1C-5A-00-00-02", "198.18.1.11", "ZIV-AP100", "V1", "unicast")}));
  json found = searchJson();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0]["deviceIp"], "198.18.1.10");

  startSimWith(json::array({simDevice("00-1C-5A-00-00-01", "198.18.1.99", "ZIV-AP100", "V1", "unicast"),
                            simDevice("00-1C-5A-00-00-02", "198.18.1.11", "ZIV-AP100", "V1", "unicast")}));
  found = searchJson();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0]["macAddr"], "00-1C-5A-00-00-01");
  EXPECT_EQ(found[0]["deviceIp"], "198.18.1.99");
}

TEST_F(CliSearchTest, DatagramsSentToTheLogPortLandInTodaysLogFile) {
  startSim({"--count", "3", "--net", "198.18.1.0/24"});
  // The logging thread lives as long as the search: one far longer than the
  // test, stopped once every datagram has landed.
  LabProcess cli = spawnSearch({"--retries", "2000", "--interval", "500"});
  // The search's parameters come once the program's sockets are open.
  ASSERT_TRUE(waitUntil([&] { return standardError().find("Retry count = ") != std::string::npos; }, 30s))
      << standardError();
  for (int i = 0; i < 3; ++i) {
    const std::string text = "<13>Oct 08 10:00:0" + std::to_string(i) + " host INFO:probe " + std::to_string(i);
    ASSERT_EQ(lab_.exec(devices_, {ZIV_SIM_PATH, "send-log", "--to", "198.18.0.1", "--text", text}), 0);
    EXPECT_TRUE(waitUntil([&] { return todaysLog().find(text + "\r\n") != std::string::npos; }, 20s))
        << text << " is not in the log:\n" << todaysLog();
  }
  std::string output;
  EXPECT_EQ(stopSearch(cli, output), 0);
}

TEST_F(CliSearchTest, SecondInstanceLeavesTheRunningOneAloneAndSaysWhatIsInTheWay) {
  startSim({"--count", "5", "--net", "198.18.1.0/24"});
  TempFolder otherData("cli-second");
  // A search far longer than the test, stopped once the second one is done.
  LabProcess first = spawnSearch({"--format", "csv", "--retries", "2000", "--interval", "500"});
  // Its progress lines come once it holds its sockets; wait until it has
  // heard every device.
  ASSERT_TRUE(waitUntil([&] { return standardError().find(", 5 devices") != std::string::npos; }, 30s))
      << standardError();

  std::string secondOutput;
  const int secondStatus = lab_.exec(utility_, {"sh", "-c", kCli + " search --retries 1 --interval 100 --data-dir " +
                                                                 otherData.path().string() + " 2>&1"},
                                     &secondOutput);
  EXPECT_EQ(secondStatus, 3);
  EXPECT_NE(secondOutput.find("Address already in use"), std::string::npos) << secondOutput;
  EXPECT_NE(secondOutput.find("already running"), std::string::npos) << secondOutput;

  std::string firstOutput;
  EXPECT_EQ(stopSearch(first, firstOutput), 0);
  // Header line plus the five devices, undisturbed.
  EXPECT_EQ(std::count(firstOutput.begin(), firstOutput.end(), '\n'), 6) << firstOutput;
}

TEST_F(CliSearchTest, LoginPassUsesThePasswordFileAndAddsLoginStateAndInformation) {
  startSim({"--count", "3", "--net", "198.18.1.0/24", "--password", "s3cret"});
  const auto passwordFile = data_.path() / "device-password";
  std::ofstream(passwordFile) << "s3cret\n";

  const json withPassword = searchJson({"--retries", "1", "--interval", "300", "--login",
                                        "--device-password-file", passwordFile.string()});
  ASSERT_EQ(withPassword.size(), 3u);
  for (const json& row : withPassword) {
    EXPECT_EQ(row["loginState"], 1) << row.dump();
    EXPECT_EQ(row["infoMap"]["IP address"], row["deviceIp"]);
    EXPECT_TRUE(row["infoMap"].contains("Device name")) << row.dump();
  }

  // The default password does not open these devices; their pages still come.
  const json withDefault = searchJson({"--retries", "1", "--interval", "300", "--login"});
  ASSERT_EQ(withDefault.size(), 3u);
  for (const json& row : withDefault) {
    EXPECT_EQ(row["loginState"], 2) << row.dump();
    EXPECT_TRUE(row["infoMap"].contains("Signal strength")) << row.dump();
  }
  EXPECT_NE(todaysLog().find("INFO:All devices is qeruy done!\r\n"), std::string::npos);
}

// The command line reads the desktop program's settings file: its search
// ticks and its connection time-out, which ends the login pass over devices
// that never answer after "con_t" ticks instead of the built-in ten. A
// terminal shows each login step; a log (here a pipe) only how it ended.
TEST_F(CliSearchTest, TheDesktopProgramsSettingsFileGovernsTheSearchAndTheLogin) {
  startSim({"--count", "2", "--net", "198.18.1.0/24", "--no-answer-every", "1"});
  TempFolder config("cli-config");
  std::filesystem::create_directories(config.path() / "BRELLIC");
  std::ofstream(config.path() / "BRELLIC" / "ZIVSearch.ini") << "[ZIVSearch]\ncnt=2\nrty=400\ncon_t=2\n";
  const std::string command = "env XDG_CONFIG_HOME='" + config.path().string() + "' " + kCli +
                              " search --login --format csv --data-dir '" + data_.path().string() + "' 2>&1";

  const struct {
    bool terminal;
    std::size_t loginProgressLines;
  } cases[] = {{true, 2}, {false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.terminal ? "on a terminal" : "in a log");
    std::string output;
    // script(1) gives the program a terminal of its own.
    const std::vector<std::string> argv =
        c.terminal ? std::vector<std::string>{"script", "-qec", command, "/dev/null"}
                   : std::vector<std::string>{"sh", "-c", command};
    EXPECT_EQ(lab_.exec(utility_, argv, &output), 0) << output;
    EXPECT_NE(output.find("Retry count = 2, retry interval = 400 (ms)"), std::string::npos) << output;
    EXPECT_NE(output.find("search: 100% (tick 2 of 2), 2 devices"), std::string::npos) << output;
    std::size_t progressLines = 0;
    for (std::size_t at = output.find("login: Progress"); at != std::string::npos;
         at = output.find("login: Progress", at + 1)) {
      ++progressLines;
    }
    EXPECT_EQ(progressLines, c.loginProgressLines) << output;
    EXPECT_NE(output.find("login: Close by time-up(maybe query fail)!"), std::string::npos) << output;
  }
}

// Without --data-dir the files go to the user's data folder, made private,
// and the help names that folder.
TEST_F(CliSearchTest, WithoutADataFolderTheUsersDataFolderIsTheProgramFolder) {
  startSim({"--count", "2", "--net", "198.18.1.0/24"});
  TempFolder dataHome("cli-data-home");
  const std::filesystem::path folder = dataHome.path() / "ziv-search";

  std::string help;
  EXPECT_EQ(lab_.exec(utility_, {"env", "-u", "SUDO_UID", "XDG_DATA_HOME=" + dataHome.path().string(), kCli, "--help"},
                      &help),
            0);
  EXPECT_NE(help.find("Program folder (without --data-dir): " + folder.string() + "\n"), std::string::npos) << help;

  std::string output;
  const int status = lab_.exec(utility_, {"env", "-u", "SUDO_UID", "XDG_DATA_HOME=" + dataHome.path().string(), "sh",
                                          "-c", "exec \"$@\" 2>&1", "sh", kCli, "search", "--format", "csv",
                                          "--retries", "2", "--interval", "400"},
                               &output);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("search: 100% (tick 2 of 2), 2 devices"), std::string::npos) << output;
  EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  EXPECT_NE(testing_support::readFile(folder / "LOGFILES" / testing_support::todaysLogFileName())
                .find("INFO:ZIV Search Utility Start."),
            std::string::npos);
}

}  // namespace
