/*
 * These tests cover how device addresses become URLs and how DesktopOpener starts an outside
 * program to open them. deviceUrl gives a URL only for a plain dotted IPv4 address, and
 * openDeviceUrl passes that URL to the opener. The opener runs a recorder shell script in a
 * temporary folder instead of a real desktop program. The script writes down the single argument
 * it received and the descriptors it holds, so the tests can check argument passing, descriptor
 * inheritance and the reaping of the child. Failures that happen after the program has started are
 * collected by the opener and handed out once through takeFailures.
 */
#include "platform/DesktopOpener.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/DeviceUrl.h"
#include "platform/SingleInstanceLock.h"
#include "support/ResultAssertions.h"
#include "support/TempFolder.h"
#include "support/WaitUntil.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::readFile;
using testing_support::TempFolder;

namespace {

struct UrlCase {
  const char* address;
  DeviceUrlKind kind;
  const char* url;  // "" when nothing may be opened
};

class DeviceUrlTest : public ::testing::TestWithParam<UrlCase> {};

// Each parameter row gives the expected URL for one address and kind. A rejected address expects
// an empty string whatever the kind.
TEST_P(DeviceUrlTest, OnlyDottedIpv4BecomesAUrl) {
  EXPECT_EQ(deviceUrl(GetParam().kind, GetParam().address), GetParam().url);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, DeviceUrlTest,
    ::testing::Values(UrlCase{"192.168.1.10", DeviceUrlKind::web, "http://192.168.1.10"},
                      UrlCase{"10.0.0.1", DeviceUrlKind::https, "https://10.0.0.1"},
                      UrlCase{"255.255.255.255", DeviceUrlKind::telnet, "telnet://255.255.255.255"},
                      UrlCase{"0.0.0.0", DeviceUrlKind::web, "http://0.0.0.0"},
                      UrlCase{"1.2.3.4; rm -rf /", DeviceUrlKind::web, ""},
                      UrlCase{"256.1.1.1", DeviceUrlKind::web, ""},
                      UrlCase{" 1.2.3.4", DeviceUrlKind::telnet, ""},
                      UrlCase{"1.2.3.4 ", DeviceUrlKind::https, ""},
                      UrlCase{"1.2.3.4\n", DeviceUrlKind::web, ""},
                      UrlCase{"1.2.3", DeviceUrlKind::web, ""},
                      UrlCase{"1.2.3.4.5", DeviceUrlKind::web, ""},
                      UrlCase{"1.2.3.4/admin", DeviceUrlKind::web, ""},
                      UrlCase{"1.2.3.4:8080", DeviceUrlKind::web, ""},
                      UrlCase{"-1.2.3.4", DeviceUrlKind::web, ""},
                      UrlCase{"evil.example", DeviceUrlKind::web, ""},
                      UrlCase{"", DeviceUrlKind::web, ""}));

using testing_support::waitUntil;

// Signal 0 only checks whether the process exists. A zombie still exists, so this turns true only
// once the opener has waited for the child.
bool processGone(pid_t child) { return ::kill(child, 0) != 0 && errno == ESRCH; }

// A stand-in for xdg-open: records its argument and the descriptors it was
// given, then ends. Never a browser, never the network.
class RecorderTest : public ::testing::Test {
 protected:
  RecorderTest() : folder_("desktop-opener"), script_(folder_.path() / "recorder") {
    // The script writes into .tmp files and then renames them, so each final file appears only
    // when it is complete. The descriptors file is renamed first, so once argument() exists the
    // listing is already readable. Because ls -l under /proc shows the link targets, any open
    // file's path appears in the listing.
    std::ofstream(script_) << "#!/bin/sh\n"
                              "ls -l /proc/$$/fd > '" << (folder_.path() / "descriptors.tmp").string() << "'\n"
                              "printf '%s' \"$1\" > '" << (folder_.path() / "argument.tmp").string() << "'\n"
                              "mv '" << (folder_.path() / "descriptors.tmp").string() << "' '" << descriptors().string() << "'\n"
                              "mv '" << (folder_.path() / "argument.tmp").string() << "' '" << argument().string() << "'\n";
    // Replaces the mode with read, write and execute for the owner only, so the opener can run the
    // script directly.
    fs::permissions(script_, fs::perms::owner_all);
  }

  fs::path argument() const { return folder_.path() / "argument"; }
  fs::path descriptors() const { return folder_.path() / "descriptors"; }

  // Waits until the recorder has written and been reaped.
  void waitForRecorder(const platform::DesktopOpener& opener) {
    // A failed ASSERT here returns only from this helper. The test body then carries on with its
    // own checks.
    ASSERT_TRUE(waitUntil([&] { return fs::exists(argument()); })) << "the recorder never ran";
    ASSERT_NE(opener.lastChildId(), 0);
    // lastChildId stays 0 until a child has been started, so the check before this one shows that
    // the wait below concerns a real process.
    EXPECT_TRUE(waitUntil([&] { return processGone(opener.lastChildId()); })) << "the child was left a zombie";
  }

  TempFolder folder_;
  fs::path script_;
};

TEST_F(RecorderTest, OpensADeviceUrlAsOneArgumentAndReapsTheChild) {
  platform::DesktopOpener opener(script_.string());
  // The address is valid, so the recorder should receive the http URL built from it, with nothing
  // added.
  ASSERT_TRUE(succeeded(openDeviceUrl(opener, DeviceUrlKind::web, "198.18.0.5")));
  waitForRecorder(opener);
  EXPECT_EQ(readFile(argument()), "http://198.18.0.5");
}

TEST_F(RecorderTest, AnInvalidAddressStartsNothing) {
  platform::DesktopOpener opener(script_.string());
  // The address fails the IPv4 check, so no child is started and lastChildId keeps its initial 0.
  EXPECT_FALSE(openDeviceUrl(opener, DeviceUrlKind::telnet, "1.2.3.4; touch pwned"));
  EXPECT_EQ(opener.lastChildId(), 0);
}

TEST_F(RecorderTest, ShellTextReachesTheProgramUntouched) {
  // The target holds shell substitution, backticks and a semicolon. If any shell expanded them, a
  // file named pwned would appear.
  const std::string target = "http://x/$(touch pwned)`touch pwned`;touch pwned";
  platform::DesktopOpener opener(script_.string());
  ASSERT_TRUE(succeeded(opener.open(target)));
  waitForRecorder(opener);
  EXPECT_EQ(readFile(argument()), target);
  // This checks the process's current directory. The next line checks the script's folder.
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists(folder_.path() / "pwned"));
}

TEST_F(RecorderTest, TheProgramGetsNoneOfOurDescriptors) {
  // A descriptor opened without close-on-exec, and the instance lock.
  const fs::path marker = folder_.path() / "marker";
  // Opened without O_CLOEXEC, so only the opener's own handling of descriptors keeps it away from
  // the child.
  const int inherited = ::open(marker.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(inherited, 0);
  platform::SingleInstanceLock lock(folder_.path() / platform::SingleInstanceLock::kLockName);
  ASSERT_EQ(lock.acquire(), platform::SingleInstanceLock::Status::acquired);

  platform::DesktopOpener opener(script_.string());
  ASSERT_TRUE(opener.open("http://198.18.0.6"));
  waitForRecorder(opener);
  ::close(inherited);
  // The descriptor is closed only after the recorder has finished, so it was open for the whole
  // time the child ran.
  const std::string listing = readFile(descriptors());
  EXPECT_EQ(listing.find(marker.string()), std::string::npos) << listing;
  EXPECT_EQ(listing.find(platform::SingleInstanceLock::kLockName), std::string::npos) << listing;
}

TEST(DesktopOpener, RefusesWhatItCannotStartOrWhatLooksLikeAnOption) {
  TempFolder folder("desktop-opener-missing");
  // The program path does not exist, so starting it fails at once and the Result carries a reason.
  platform::DesktopOpener missing((folder.path() / "no-such-program").string());
  const platform::Result opened = missing.open("http://198.18.0.7");
  EXPECT_FALSE(opened);
  EXPECT_FALSE(opened.reason().empty());

  platform::DesktopOpener opener((folder.path() / "no-such-program").string());
  // An argument starting with a dash, and an empty one, are refused before anything is started,
  // which leaves lastChildId at 0.
  EXPECT_FALSE(opener.open("--help"));
  EXPECT_FALSE(opener.open(""));
  EXPECT_EQ(opener.lastChildId(), 0);
}

// Programs that start but then fail (xdg-open with no application for a
// telnet URL, say) are reported once each, after they have ended.
TEST(DesktopOpener, FailuresAfterTheStartAreKeptForTheCallerToTake) {
  TempFolder folder("desktop-opener-status");
  // Writes a shell script with the given body, makes it executable and returns its path for use as
  // the opener's program.
  const auto script = [&](const std::string& name, const std::string& body) {
    const fs::path path = folder.path() / name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
    return path.string();
  };
  struct Case {
    std::string program;
    std::vector<std::string> reported;  // parts of the one failure text, or none
  };
  const Case cases[] = {
      {script("xdg-open", "exit 3"), {"xdg-open", "telnet://198.18.0.8", "status 3", "no application"}},
      {script("opener", "exit 4"), {"opener", "telnet://198.18.0.8", "status 4"}},
      {script("killed", "kill -9 $$"), {"signal 9", "telnet://198.18.0.8"}},
      {script("fine", "exit 0"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    platform::DesktopOpener opener(c.program);
    ASSERT_TRUE(succeeded(opener.open("telnet://198.18.0.8")));
    std::vector<std::string> failures;
    // The reaping thread notes the failure once the child has been waited for.
    ASSERT_TRUE(waitUntil([&] { return processGone(opener.lastChildId()); }));
    // The failure may be noted a little after the process is gone, so takeFailures is polled and
    // its results gathered until something arrives.
    if (!c.reported.empty()) {
      ASSERT_TRUE(waitUntil([&] {
        auto taken = opener.takeFailures();
        failures.insert(failures.end(), taken.begin(), taken.end());
        return !failures.empty();
      }));
    } else {
      // A clean exit should leave nothing to take. A single read is enough here because the child
      // has already been reaped.
      failures = opener.takeFailures();
    }
    if (c.reported.empty()) {
      EXPECT_TRUE(failures.empty()) << failures.front();
      continue;
    }
    ASSERT_EQ(failures.size(), 1u);
    for (const std::string& part : c.reported) EXPECT_NE(failures[0].find(part), std::string::npos) << failures[0];
    // A second take must come back empty, which shows that each failure is handed out only once.
    EXPECT_TRUE(opener.takeFailures().empty());
  }
}

TEST(DesktopOpener, ADeviceUrlThatCannotBeOpenedSaysWhy) {
  TempFolder folder("desktop-opener-why");
  platform::DesktopOpener missing((folder.path() / "no-such-program").string());
  const platform::Result https = openDeviceUrl(missing, DeviceUrlKind::https, "198.18.0.9");
  EXPECT_FALSE(https);
  // The reason names both the URL and the program that could not be started.
  EXPECT_NE(https.reason().find("https://198.18.0.9"), std::string::npos) << https.reason();
  EXPECT_NE(https.reason().find("no-such-program"), std::string::npos) << https.reason();

  // The device's own text is not repeated to the user.
  const platform::Result evil = openDeviceUrl(missing, DeviceUrlKind::web, "<b>evil</b>");
  EXPECT_FALSE(evil);
  // A rejected address is reported by what was wrong with it, and none of its own text is echoed
  // back.
  EXPECT_NE(evil.reason().find("not an IPv4 address"), std::string::npos) << evil.reason();
  EXPECT_EQ(evil.reason().find("evil"), std::string::npos) << evil.reason();
}

}  // namespace
