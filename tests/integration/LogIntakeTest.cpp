// The "logging" thread against a log that cannot be written: the warning
// waits on the window thread, never the receiving thread, so the program
// closes while the warning is still on screen.

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "app/ProgramRuntime.h"
#include "common/MessageSink.h"
#include "discovery/SearchManager.h"
#include "platform/UdpSocket.h"
#include "support/NetAdminPrivilege.h"
#include "support/PeerSocket.h"
#include "support/QueuedDispatcher.h"
#include "support/TempFolder.h"
#include "support/TwoHostTest.h"
#include "support/WaitUntil.h"

using namespace std::chrono_literals;
using testing_support::NetnsLab;

namespace {

// A message box that stays on screen until the test dismisses it.
class BoxUntilDismissed : public MessageSink {
 public:
  // Records the text and wakes waitUntilShown first, then holds the calling thread until
  // dismiss(), so whichever thread shows a warning stays blocked like a modal box left on screen.
  void warning(std::string_view text) override {
    std::unique_lock lock(mutex_);
    shown_.emplace_back(text);
    changed_.notify_all();
    changed_.wait(lock, [&] { return dismissed_; });
  }
  // Information and questions go through warning, so they block the same way; a question answers
  // false once dismissed.
  void information(std::string_view text) override { warning(text); }
  bool question(std::string_view text) override { return warning(text), false; }

  // True as soon as one message has been recorded, false if the timeout passes with none.
  bool waitUntilShown(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return !shown_.empty(); });
  }
  // dismissed_ never goes back to false, so this releases every blocked caller and every later
  // one.
  void dismiss() {
    std::lock_guard lock(mutex_);
    dismissed_ = true;
    changed_.notify_all();
  }
  std::vector<std::string> shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
  }

 private:
  // Mutable so that the const shown() can lock it.
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> shown_;
  bool dismissed_ = false;
};

class LogIntakeTest : public testing_support::TwoHostTest {
 protected:
  // Sends the text as one UDP datagram from the devices' namespace to the program's log port.
  void sendLogLine(const std::string& text) {
    NetnsLab::Inside device(devices_);
    testing_support::PeerSocket peer;
    ASSERT_TRUE(peer.open(0));
    ASSERT_TRUE(peer.sendTo("198.18.0.1", ApPort::utilityLog,
                            std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
  }
};

// The program holds no capability: the log port is opened by its helper and
// handed over; without a helper it cannot be had, and the program says so.
TEST_F(LogIntakeTest, TheLogPortComesFromTheHelperNotFromThePrograms) {
  testing_support::TempFolder data("log-port");
  std::vector<std::string> problems;
  std::string ownBind;
  std::string log;
  std::thread program([&] {
    NetnsLab::Inside inside(utility_);
    // Only this thread loses the capability; if that fails the thread returns and the checks below
    // fail on their empty results.
    if (!testing_support::dropFromThisThread(CAP_NET_BIND_SERVICE)) return;
    platform::UdpSocket direct;
    // Without the capability the program's own bind to the log port is refused; the error text is
    // checked below.
    if (!direct.openBound("0.0.0.0", ApPort::utilityLog)) ownBind = direct.lastErrorText();
    {
      SearchManager manager;
      ProgramRuntime runtime(manager);
      // With no helper the port cannot be had, so this runtime is expected to report exactly one
      // socket problem; the inner scope ends it before the second runtime starts on the same
      // folder.
      runtime.setNetAdminProgram("/nonexistent/ziv-netadmin");
      if (!runtime.start(data.path())) return;
      problems = runtime.socketProblems();
    }
    SearchManager manager;
    ProgramRuntime runtime(manager);
    // The second runtime gets the port through its helper; any socket problem ends the thread and
    // leaves the log empty.
    if (!runtime.start(data.path()) || !runtime.socketProblems().empty()) return;
    sendLogLine("<13>Oct 08 10:00:00 host INFO:link up through the helper");
    const auto file = data.path() / ProgramRuntime::kLogFolderName / testing_support::todaysLogFileName();
    testing_support::waitUntil(
        [&] {
          log = testing_support::readFile(file);
          return log.find("through the helper") != std::string::npos;
        },
        5s);
    runtime.close();
  });
  program.join();
  EXPECT_NE(ownBind.find("Permission denied"), std::string::npos) << ownBind;
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("UDP port 515 on eth0"), std::string::npos) << problems[0];
  EXPECT_NE(log.find("link up through the helper"), std::string::npos) << log;
}

TEST_F(LogIntakeTest, TheProgramClosesWhileALogWriteWarningIsOnScreen) {
  testing_support::TempFolder data("log-intake");
  NetnsLab::Inside inside(utility_);
  BoxUntilDismissed box;
  testing_support::QueuedDispatcher windowThread;
  SearchManager manager;
  manager.setMessageSink(&box, &windowThread);
  ProgramRuntime runtime(manager);
  ASSERT_TRUE(runtime.start(data.path()));
  // Removing the log folder after start makes every later write fail and raise the warning.
  std::filesystem::remove_all(data.path() / ProgramRuntime::kLogFolderName);  // every later write fails

  {
    NetnsLab::Inside device(devices_);
    testing_support::PeerSocket peer;
    ASSERT_TRUE(peer.open(0));
    const std::string text = "<13>Oct 08 10:00:00 host INFO:link up";
    // Five lines arrive, yet only one warning is expected below.
    for (int i = 0; i < 5; ++i) {
      ASSERT_TRUE(peer.sendTo("198.18.0.1", ApPort::utilityLog,
                              std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
    }
  }
  // The window thread shows what is posted to it; the box stays up.
  std::thread window([&] {
    // Runs the posted warning once; the call blocks inside the box until dismiss.
    if (windowThread.waitForPosted(30s)) windowThread.runPosted();
  });
  const bool shown = box.waitUntilShown(30s);

  // Closing runs on another thread so the test can see whether it finishes while the box is still
  // up.
  auto closing = std::async(std::launch::async, [&] { runtime.close(); });
  const bool closedWhileShown = closing.wait_for(30s) == std::future_status::ready;
  // Dismissed only after the close was timed, which frees the window thread so join can return.
  box.dismiss();
  closing.wait();
  window.join();
  // Detached before the box and dispatcher on the stack are destroyed.
  manager.setMessageSink(nullptr, nullptr);

  ASSERT_TRUE(shown);
  EXPECT_TRUE(closedWhileShown) << "the close waited for the warning to be dismissed";
  EXPECT_EQ(box.shown(), std::vector<std::string>{"Could not open file-error code:2"});
}

}  // namespace
