// One accessory transfer under the wait window's accessory mode: a worker
// that ends in time closes the wait at the next tick, a failed one gives
// "XRD-07 Fail: " with the link's reason, and one that outlasts the tick
// limit is a failure even when the link would have succeeded.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string_view>
#include <thread>

#include "common/MessageSink.h"
#include "operations/AccessoryTransfer.h"
#include "platform/PseudoTerminal.h"
#include "support/TempFolder.h"

namespace {

class QuietSink : public MessageSink {
 public:
  void warning(std::string_view) override {}
  void information(std::string_view) override {}
  bool question(std::string_view) override { return false; }
};

// Ticks the wait as the window's timer would, without waiting a second:
// when `waitForWorker` it ticks only once the worker has had its time.
void runWait(AccessoryTransfer& transfer, bool waitForWorker) {
  QuietSink sink;
  while (!transfer.wait().ended()) {
    if (waitForWorker) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    transfer.wait().tick(sink);
  }
}

TEST(AccessoryTransferTest, TickLimitsAreFortyForAWriteAndThirtyForARead) {
  testing_support::TempFolder folder("accessory-limits");
  AccessoryTransfer write(std::make_unique<Xrd07>((folder.path() / "none").string()), folder.path() / "f",
                          Xrd07ProcessThread::kWrite);
  AccessoryTransfer read(std::make_unique<Xrd07>((folder.path() / "none").string()), folder.path() / "f",
                         Xrd07ProcessThread::kRead);
  EXPECT_EQ(write.wait().tickLimit(), 40);
  EXPECT_EQ(read.wait().tickLimit(), 30);
}

TEST(AccessoryTransferTest, OutcomeAndMessage) {
  testing_support::TempFolder folder("accessory-transfer");
  const auto missingPort = (folder.path() / "no-such-port").string();
  // A line where nobody answers: the worker is still waiting for the
  // reset's answer when the ticks run out.
  platform::PseudoTerminal silent = platform::openPseudoTerminal();
  ASSERT_GE(silent.master, 0) << silent.errorText;
  Xrd07Settings slow;
  slow.longTimeoutMs = 500;
  const struct {
    const char* name;
    std::uint8_t direction;
    bool waitForWorker;
    bool silentLine;
    bool ok;
    std::string messageStart;
  } cases[] = {
      {"port that cannot be opened", Xrd07ProcessThread::kRead, true, false, false, "XRD-07 Fail: Unable to open COM port."},
      {"file that cannot be read", Xrd07ProcessThread::kWrite, true, false, false, "XRD-07 Fail: Open received file failed."},
      {"ticks run out before the worker ends", Xrd07ProcessThread::kRead, false, true, false, "XRD-07 Fail: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AccessoryTransfer transfer(c.silentLine ? std::make_unique<Xrd07>(silent.slaveName, slow)
                                            : std::make_unique<Xrd07>(missingPort),
                               folder.path() / "missing.ini", c.direction);
    ASSERT_TRUE(transfer.start());
    runWait(transfer, c.waitForWorker);
    EXPECT_EQ(transfer.wait().outcome() == -1, c.silentLine);
    EXPECT_EQ(transfer.succeeded(), c.ok);
    EXPECT_EQ(transfer.failureMessage().rfind(c.messageStart, 0), 0u) << transfer.failureMessage();
    EXPECT_GT(transfer.failureMessage().size(), std::string("XRD-07 Fail: ").size());
  }
  platform::closePseudoTerminal(silent);
}

}  // namespace
