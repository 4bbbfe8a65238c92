// The device web client against ziv-sim's web servers in private
// namespaces; what went over the wire is read from the simulator's record.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <thread>

#include "config_transfer/HttpClient.h"
#include "config_transfer/TransferStatus.h"
#include "config_transfer/WebSequences.h"
#include "device/ZIVDevice.h"
#include "support/TempFolder.h"
#include "support/TwoHostTest.h"
#include "support/WaitUntil.h"

using nlohmann::json;
using testing_support::NetnsLab;
using testing_support::TempFolder;
using testing_support::readFile;
using testing_support::waitUntil;

namespace {

// The simulated device's address and MAC are written both into the simulator's description and
// into device_, so the client reaches the device the simulator serves.
const std::string kIp = "198.18.1.10";
const std::string kMac = "00-1C-5A-00-00-01";
// This is the configuration file the simulated device serves; downloads are compared with it byte
// for byte, line ends included.
const std::string kConfig = "[misc]\r\nusername=operator\r\n";

class WebClientSimTest : public testing_support::TwoHostTest {
 protected:
  void SetUp() override {
    TwoHostTest::SetUp();
    // A skipped base setup leaves no lab, so nothing below is prepared.
    if (IsSkipped()) return;
    // Straight to the devices even where the environment names a proxy.
    ::setenv("no_proxy", "198.18.0.0/15", 1);
    // These fields match the description written in startWith: the same MAC, address and password,
    // and the queried value the device reports.
    device_.macAddr = kMac;
    device_.deviceIp = kIp;
    device_.password = "web-pass-1";
    device_.queryValues["misc|username"] = "operator";
  }

  // Writes a one-device description with the test's web options and starts the simulator on it,
  // which records each web request to record_ as one JSON object per line.
  void startWith(const json& web) {
    json description = {{"macAddr", kMac},       {"deviceIp", kIp},
                        {"netMask", "255.255.0.0"}, {"password", "web-pass-1"},
                        {"values", {{"misc|username", "operator"}}},
                        {"web", web}};
    // This is set after the web object is copied in, so a configFile in a test's options is always
    // replaced by kConfig.
    description["web"]["configFile"] = kConfig;
    const auto file = folder_.path() / "devices.json";
    // The temporary stream is destroyed at the end of this statement, so the file is flushed and
    // closed before the simulator reads it.
    std::ofstream(file) << json{{"devices", json::array({description})}}.dump();
    startSim({"--devices", file.string(), "--record-web", record_.string()});
  }

  // Every request the device's web server read, in order.
  std::vector<json> requests() const {
    // Each recorded line becomes one JSON object; json::parse throws on a line that is not JSON,
    // and that fails the test.
    std::vector<json> found;
    std::istringstream lines(readFile(record_));
    std::string line;
    while (std::getline(lines, line)) found.push_back(json::parse(line));
    return found;
  }

  static std::string header(const json& request, const std::string& name) {
    const std::string head = request["head"];
    const std::string key = "\r\n" + name + ": ";
    const std::size_t at = head.find(key);
    if (at == std::string::npos) return "<none>";
    const std::size_t start = at + key.size();
    // When the header is last with no CRLF after it, find gives npos and substr takes the rest of
    // the head.
    return head.substr(start, head.find("\r\n", start) - start);
  }

  static std::string requestLine(const json& request) {
    const std::string head = request["head"];
    return head.substr(0, head.find("\r\n"));
  }

  // folder_ is declared before record_, and members are initialized in declaration order, so
  // record_ can be built from folder_.path().
  TempFolder folder_{"web-client"};
  std::filesystem::path record_ = folder_.path() / "web.jsonl";
  ZIVDevice device_;
};

TEST_F(WebClientSimTest, LoginCarriesTheCookieToEveryLaterRequestAndTheDownload) {
  startWith(json::object());
  const auto target = folder_.path() / "export" / "device-config.ini";
  std::filesystem::create_directories(target.parent_path());
  {
    NetnsLab::Inside inside(utility_);
    // webLogin sends three requests: the nonce request, the login form and Logout.asp, all checked
    // in the record below.
    ASSERT_TRUE(webLogin(device_, {})) << device_.transferError;
    EXPECT_TRUE(device_.transferDone);
    HttpClient client(&device_, {});
    ASSERT_TRUE(client.downloadConfig(target)) << client.errorText;
    EXPECT_TRUE(webLogout(device_, {})) << device_.transferError;
  }
  // The file holds exactly the served configuration, and its permission bits are 0600, owner read
  // and write only.
  EXPECT_EQ(readFile(target), kConfig);
  struct stat status {};
  ASSERT_EQ(::stat(target.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  const std::vector<json> seen = requests();
  // The five requests are the three login requests, the download and the logout.
  ASSERT_EQ(seen.size(), 5u);
  const std::string digest = device_.webDigest;
  // This is the cookie value kept by webLogin; its 32 characters are checked before it goes into
  // the expected cookies.
  ASSERT_EQ(digest.size(), 32u);
  // Only the login POST, Logout.asp and the download carry the digest; the nonce request and the
  // final logout send an empty Password508. The nonce time is a positive number ending in 000, and
  // each other request carries a positive rndnum.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"^GET /webNonce&time=[1-9][0-9]*000 HTTP/1\\.1$", "Password508="},
      {"^POST /Home\\.asp\\?rndnum=[1-9][0-9]* HTTP/1\\.1$", "Password508=" + digest},
      {"^GET /Logout\\.asp\\?rndnum=[1-9][0-9]* HTTP/1\\.1$", "Password508=" + digest},
      {"^GET /config\\.ini\\?rndnum=[1-9][0-9]* HTTP/1\\.1$", "Password508=" + digest},
      {"^GET /forms/web_SetLogout\\?rndnum=[1-9][0-9]* HTTP/1\\.1$", "Password508="},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(requestLine(seen[i]));
    EXPECT_TRUE(std::regex_match(requestLine(seen[i]), std::regex(expected[i].first)));
    EXPECT_EQ(header(seen[i], "Cookie"), expected[i].second);
    EXPECT_EQ(header(seen[i], "User-Agent"), "WinInetGet/0.1");
    EXPECT_EQ(header(seen[i], "Accept"), "*/*");
  }
  // Every request but the download (index 3) names the login page as Referer.
  for (std::size_t i : {0u, 1u, 2u, 4u}) EXPECT_EQ(header(seen[i], "Referer"), "http://" + kIp + "/Login.asp");
  // The login form carries an empty Password field and fixed Submit values.
  EXPECT_EQ(seen[1]["body"], "Username=admin&Password=&Submit.x=0&Submit.y=0&Submit=Login");
  EXPECT_EQ(header(seen[1], "Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(seen[1]["event"], "login accepted");
  EXPECT_EQ(seen[3]["event"], "download");
}

TEST_F(WebClientSimTest, EmptyFileUploadIsHeadAndTailNamedConfigIni) {
  startWith(json::object());
  const auto file = folder_.path() / "my-empty-settings.cfg";
  // The temporary stream creates an empty file and closes it at once.
  std::ofstream{file};
  {
    NetnsLab::Inside inside(utility_);
    ASSERT_TRUE(webLogin(device_, {})) << device_.transferError;
    HttpClient client(&device_, {});
    ASSERT_TRUE(client.uploadConfig(file)) << client.errorText;
    ASSERT_TRUE(client.confirmImport()) << client.errorText;
    EXPECT_NE(device_.webText.find("(Updated)"), std::string::npos);
    EXPECT_TRUE(client.restartDevice()) << client.errorText;
  }
  const std::vector<json> seen = requests();
  // The six requests are the three login requests, then the upload, the confirm and the restart.
  ASSERT_EQ(seen.size(), 6u);
  const json& upload = seen[3];
  // The upload is sent as HTTP/1.0, and the event shows the local name replaced by config.ini and
  // a size of 0.
  EXPECT_EQ(requestLine(upload), "POST /forms/web_cfgImport HTTP/1.0");
  EXPECT_EQ(upload["event"], "upload config config.ini 0 bytes");
  const std::string type = header(upload, "Content-Type");
  std::smatch match;
  // The boundary is 29 dashes and a positive number ending in 000; the captured boundary is used
  // in the body as written, with no dashes added.
  ASSERT_TRUE(std::regex_match(type, match, std::regex("multipart/form-data; boundary=(-{29}[1-9][0-9]*000)")));
  const std::string boundary = match[1];
  const std::string body = upload["body"];
  // The empty file part is its headers, a blank line and one CRLF before the next boundary; a
  // PatchIEBug part with the value Patch follows, and the closing boundary ends in two dashes.
  EXPECT_EQ(body, boundary +
                      "\r\nContent-Disposition: form-data; name=\"config\" filename=\"config.ini\"\r\n"
                      "Content-Type: application/octet-stream\r\n\r\n"
                      "\r\n" +
                      boundary + "\r\nContent-Disposition: form-data; name=\"PatchIEBug\"\r\n\r\nPatch\r\n" +
                      boundary + "--\r\n");
  // Content-Length counts exactly the recorded body.
  EXPECT_EQ(header(upload, "Content-Length"), std::to_string(body.size()));
  EXPECT_EQ(header(upload, "Pragma"), "no-cache");
  // Unlike the login requests, the upload sends no Referer.
  EXPECT_EQ(header(upload, "Referer"), "<none>");
  EXPECT_EQ(header(upload, "Cookie"), "Password508=" + device_.webDigest);
  EXPECT_EQ(seen[4]["event"], "confirm updated");
  // Here the query parameter is spelt rndNum with a capital N, and the match is case-sensitive.
  EXPECT_TRUE(std::regex_match(requestLine(seen[4]), std::regex("^GET /ConfirmConfImp\\.asp\\?rndNum=[0-9]+ HTTP/1\\.1$")));
  EXPECT_EQ(seen[5]["event"], "restart");
  EXPECT_TRUE(std::regex_match(requestLine(seen[5]),
                               std::regex("^GET /forms/webSetMainRestart\\?SaveValue=1&rndnum=[0-9]+ HTTP/1\\.1$")));
}

TEST_F(WebClientSimTest, LoginFailuresEndInTheirStatusCodes) {
  struct Case {
    const char* name;
    json web;
    std::uint8_t status;
  };
  // A refused digest ends in loginFailed, and a nine-character nonce ends in receiveFailed.
  const std::vector<Case> cases = {
      {"refused digest", {{"refuseLogin", true}}, TransferStatus::loginFailed},
      {"nonce of nine characters", {{"shortNonce", true}}, TransferStatus::receiveFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts the simulator afresh; inside lives for one pass only, so the lab's
    // namespace is left before the next startWith.
    startWith(c.web);
    NetnsLab::Inside inside(utility_);
    EXPECT_FALSE(webLogin(device_, {}));
    EXPECT_EQ(device_.transferStatus, c.status);
    EXPECT_FALSE(device_.transferDone);
  }
}

TEST_F(WebClientSimTest, SlowDeviceStillLogsIn) {
  // Each reply waits 1500 ms, yet login with the default context succeeds, so its waits are longer
  // than that.
  startWith({{"replyDelayMs", 1500}});
  NetnsLab::Inside inside(utility_);
  EXPECT_TRUE(webLogin(device_, {})) << device_.transferError;
}

TEST_F(WebClientSimTest, SilentDeviceEndsInItsCodesAndKeepsTheEarlierFile) {
  // The device never answers, so the download fails with a nonzero code and login stops at the
  // nonce step.
  startWith({{"noAnswer", true}});
  const auto target = folder_.path() / (kMac + "-config.ini");
  std::ofstream(target) << "earlier export";
  {
    NetnsLab::Inside inside(utility_);
    HttpClient client(&device_, {});
    EXPECT_FALSE(client.downloadConfig(target));
    EXPECT_NE(client.errorCode, 0);
    EXPECT_FALSE(webLogin(device_, {}));
    EXPECT_EQ(device_.transferStatus, TransferStatus::nonceFailed);
    EXPECT_NE(device_.transferErrorCode, 0);
  }
  EXPECT_EQ(readFile(target), "earlier export");
  std::size_t files = 0;
  // Counting every entry shows that no temporary or partial file was left beside the three
  // expected.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_.path())) ++files;
  EXPECT_EQ(files, 3u) << "devices.json, the record and the earlier export only";
}

// The files in the test's folder besides the simulator's own two.
std::vector<std::string> filesBesideTheSimulators(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  // Collects every entry of the folder except devices.json and web.jsonl, in the directory's
  // order.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name != "devices.json" && name != "web.jsonl") names.push_back(name);
  }
  return names;
}

// A server may announce or just send more than any configuration file: the
// download stops at the limit, and neither the earlier export nor a partial
// file is left changed or behind.
TEST_F(WebClientSimTest, AnOversizedConfigurationIsRefusedAndLeavesNoFile) {
  struct Case {
    const char* name;
    json web;
  };
  // 1536 << 20 is 1.5 GiB and 17 << 20 is 17 MiB, both above the 16777216-byte limit (16 << 20);
  // the second case hides its length, so only the bytes actually read can reach the limit.
  const std::vector<Case> cases = {
      {"a length of 1.5 GiB announced", {{"configFillerBytes", 1536ll << 20}}},
      {"17 MiB without a length", {{"configFillerBytes", 17ll << 20}, {"configLengthHidden", true}}},
  };
  const auto target = folder_.path() / (kMac + "-config.ini");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startWith(c.web);
    // The earlier export is rewritten on each pass, so each case starts from the same file.
    std::ofstream(target) << "earlier export";
    NetnsLab::Inside inside(utility_);
    ASSERT_TRUE(webLogin(device_, {})) << device_.transferError;
    HttpClient client(&device_, {});
    EXPECT_FALSE(client.downloadConfig(target));
    EXPECT_NE(client.errorText.find("the answer is larger than 16777216 bytes"), std::string::npos)
        << client.errorText;
    EXPECT_EQ(readFile(target), "earlier export");
    // Only the earlier export may remain beside the simulator's files, so no partial file
    // survives.
    EXPECT_EQ(filesBesideTheSimulators(folder_.path()), std::vector<std::string>{target.filename().string()});
  }
}

// A server that trickles its answer is cut off by the deadline of the
// exchange, and a stop ends the exchange long before that.
TEST_F(WebClientSimTest, ATricklingAnswerEndsAtTheDeadlineOrAtAStop) {
  startWith({{"configTrickle", true}});
  const auto target = folder_.path() / (kMac + "-config.ini");
  NetnsLab::Inside inside(utility_);
  ASSERT_TRUE(webLogin(device_, {})) << device_.transferError;

  WebClientContext shortDeadline;
  // The two-second deadline covers the whole exchange; the trickle outlasts it, and the error text
  // names it.
  shortDeadline.exchangeDeadline = std::chrono::seconds(2);
  HttpClient deadlineClient(&device_, shortDeadline);
  EXPECT_FALSE(deadlineClient.downloadConfig(target));
  EXPECT_NE(deadlineClient.errorText.find("the exchange took longer than 2 s"), std::string::npos)
      << deadlineClient.errorText;

  // The stop comes once the server has begun its answer; the exchange's own
  // deadline is left far away, so only the stop can end it in this test's time.
  std::atomic<bool> stop{false};
  WebClientContext stoppable;
  // The client polls this callback; stop is atomic because the stopper thread writes it while the
  // client reads it.
  stoppable.stopRequested = [&stop] { return stop.load(); };
  std::thread stopper([&] {
    // Login (three requests), the first download, then this one.
    waitUntil([&] {
      const std::string record = readFile(record_);
      // Five lines means three login requests, the first download and this download, so the stop
      // comes only after the server has recorded this request.
      return std::count(record.begin(), record.end(), '\n') >= 5;
    });
    stop = true;
  });
  HttpClient stoppedClient(&device_, stoppable);
  EXPECT_FALSE(stoppedClient.downloadConfig(target));
  // The thread is joined before the checks, so its use of stop has ended.
  stopper.join();
  EXPECT_NE(stoppedClient.errorText.find("stopped"), std::string::npos) << stoppedClient.errorText;
  // No file existed before, and neither failed download created one.
  EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
