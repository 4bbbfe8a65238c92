// The accessory link against the simulated accessory on a pseudo-terminal:
// a configuration written comes back the same, and each fault of the
// simulator ends in its own message.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "AccessorySim.h"
#include "accessory/Xrd07.h"
#include "accessory/Xrd07Failure.h"
#include "support/TempFolder.h"
#include "support/WaitUntil.h"

namespace {

using testing_support::TempFolder;

// Short waits and few retries keep each fault case brief; simOptions hands the simulator these
// same limits, so both ends time out alike.
platform::XmodemLimits quickXmodem() {
  platform::XmodemLimits limits;
  limits.startWaitMs = 200;
  limits.blockWaitMs = 300;
  limits.byteGapMs = 100;
  limits.maxRetries = 2;
  limits.startAttempts = 3;
  return limits;
}

// The link's own timeouts and pauses, shortened for the same reason and carrying the same XMODEM
// limits.
Xrd07Settings quickSettings() {
  Xrd07Settings settings;
  settings.longTimeoutMs = 500;
  settings.shortTimeoutMs = 100;
  settings.connectTimeoutMs = 100;
  settings.resetPauseMs = 10;
  settings.unlockPauseMs = 5;
  settings.xmodem = quickXmodem();
  return settings;
}

// The simulator serving on its own thread for as long as the object lives.
class RunningAccessory {
 public:
  // If start fails, the expectation records the error and no thread is made, so the destructor's
  // joinable check skips the join.
  RunningAccessory(AccessorySimOptions options) : sim_(options) {
    std::string error;
    started_ = sim_.start(error);
    EXPECT_TRUE(started_) << error;
    if (started_) thread_ = std::thread([this] { sim_.run(stop_); });
  }
  // stop_ is set before the join, and the join happens in the destructor body, so the serving
  // thread has ended before sim_ itself is destroyed.
  ~RunningAccessory() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  AccessorySim& sim() { return sim_; }

 private:
  AccessorySim sim_;
  bool started_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Over 400 distinct lines, so a round trip that loses, reorders or alters any line fails the
// whole-text comparison.
std::string configText() {
  std::string text = "[netDev1]\nipv4Addr=192.168.127.254\n";
  for (int i = 0; i < 400; ++i) text += "key" + std::to_string(i) + "=value " + std::to_string(i * 37) + "\n";
  return text;
}

void writeText(const std::filesystem::path& file, const std::string& text) { std::ofstream(file) << text; }

std::string readText(const std::filesystem::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every call for the same folder yields the same link path, which is why the tests call it again
// to get the path the running simulator was given.
AccessorySimOptions simOptions(const TempFolder& folder) {
  AccessorySimOptions options;
  options.link = (folder.path() / "ttyXRD").string();
  options.xmodem = quickXmodem();
  return options;
}

// Two separate Xrd07 objects are used: the writer is destroyed at the end of its block before the
// reader opens the same link, so the read starts on a fresh connection.
TEST(Xrd07SimTest, WriteThenReadGivesBackTheSameConfiguration) {
  TempFolder folder("xrd07-sim");
  RunningAccessory accessory(simOptions(folder));
  writeText(folder.path() / "config.ini", configText());
  {
    Xrd07 link(simOptions(folder).link, quickSettings());
    ASSERT_EQ(link.writeConfig(folder.path() / "config.ini"), 0) << link.failureReason();
  }
  Xrd07 link(simOptions(folder).link, quickSettings());
  ASSERT_EQ(link.readConfig(folder.path() / "back.ini"), 0) << link.failureReason();
  EXPECT_EQ(readText(folder.path() / "back.ini"), configText());
}

TEST(Xrd07SimTest, EachFaultGivesItsMessage) {
  const struct {
    const char* name;
    void (*fault)(AccessorySimOptions&);
    bool reading;
    int id;
    const char* shown;
  } cases[] = {
      {"wrong reset pattern", [](AccessorySimOptions& o) { o.wrongReset = true; }, true, Xrd07Failure::invalidReset,
       "Invalid data format from XRD-07."},
      {"answer to connect", [](AccessorySimOptions& o) { o.answerConnect = true; }, false, Xrd07Failure::readConnect,
       "Read connect command to XRD-07 failed."},
      {"flipped bit", [](AccessorySimOptions& o) { o.flipBit = true; }, true, Xrd07Failure::fileChecksum,
       "File checksum error."},
      {"oversized length", [](AccessorySimOptions& o) { o.oversizedLength = true; }, true, Xrd07Failure::openFile,
       "Open received file failed."},
      {"silence on read", [](AccessorySimOptions& o) { o.silentXmodem = true; }, true, Xrd07Failure::xmodemRead,
       "Read data from XRD-07 via XMODEM failed."},
      {"silence on write", [](AccessorySimOptions& o) { o.silentXmodem = true; }, false, Xrd07Failure::xmodemWrite,
       "Write to XRD-07 failed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder("xrd07-sim-fault");
    AccessorySimOptions options = simOptions(folder);
    // The fault is set on this copy of the options before the faulty simulator starts; the healthy
    // one below is built from untouched options.
    c.fault(options);
    RunningAccessory accessory(options);
    writeText(folder.path() / "config.ini", configText());
    std::vector<std::uint8_t> stored;
    {
      // What a healthy accessory would hold.
      TempFolder other("xrd07-sim-healthy");
      // A healthy simulator in another folder takes the same configuration. Its stored frame is
      // captured so the faulty simulator can be seeded with a real frame to damage or return.
      RunningAccessory healthy(simOptions(other));
      Xrd07 link(simOptions(other).link, quickSettings());
      ASSERT_EQ(link.writeConfig(folder.path() / "config.ini"), 0) << link.failureReason();
      // The accessory stores the frame after its last acknowledgement.
      ASSERT_TRUE(testing_support::waitUntil([&] { return !healthy.sim().storedFrame().empty(); }));
      stored = healthy.sim().storedFrame();
    }
    accessory.sim().storeFrame(stored);
    Xrd07 link(options.link, quickSettings());
    // Reading cases read into back.ini and writing cases write from config.ini; both must return
    // -1 with the case's id.
    const int result = c.reading ? link.readConfig(folder.path() / "back.ini") : link.writeConfig(folder.path() / "config.ini");
    EXPECT_EQ(result, -1);
    EXPECT_EQ(link.errorId(), c.id);
    // rfind at position 0 checks that failureReason begins with the shown message, so further
    // detail may follow it.
    EXPECT_EQ(link.failureReason().rfind(c.shown, 0), 0u) << link.failureReason();
    // Even after a failed read, no partial back.ini may be left behind.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "back.ini"));
  }
}

}  // namespace
