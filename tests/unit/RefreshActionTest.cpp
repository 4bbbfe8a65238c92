// Refresh All without devices, and the hand-over of the wait window's close
// to the window thread: a call that arrives after the action has ended
// touches no window.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "common/MessageSink.h"
#include "common/WindowThreadDispatcher.h"
#include "discovery/SearchManager.h"
#include "operations/RefreshAction.h"
#include "support/BlockingWaitWindow.h"

using namespace std::chrono_literals;

namespace {

class SilentSink : public MessageSink {
 public:
  void warning(std::string_view) override { ++messages; }
  void information(std::string_view) override { ++messages; }
  bool question(std::string_view) override { return ++messages, false; }
  std::atomic<int> messages{0};
};

// Keeps posted calls until the test runs them, as a window thread would.
class QueueDispatcher : public WindowThreadDispatcher {
 public:
  void post(std::function<void()> call) override {
    std::lock_guard guard(lock_);
    calls_.push_back(std::move(call));
  }
  void runAndWait(std::function<void()> call) override { call(); }
  std::size_t runPending() {
    std::deque<std::function<void()>> calls;
    {
      std::lock_guard guard(lock_);
      calls.swap(calls_);
    }
    for (auto& call : calls) call();
    return calls.size();
  }

 private:
  std::mutex lock_;
  std::deque<std::function<void()>> calls_;
};

// The user presses "Stop" as soon as the window shows; closes are counted
// outside the window, which the action destroys.
class StopAtOnceWindow : public BlockingWaitWindow {
 public:
  explicit StopAtOnceWindow(std::shared_ptr<std::atomic<int>> closes) : closes_(std::move(closes)) {}
  void showModal() override { BlockingWaitWindow::closeWindow(); }
  void closeWindow() override {
    ++*closes_;
    BlockingWaitWindow::closeWindow();
  }

 private:
  std::shared_ptr<std::atomic<int>> closes_;
};

TEST(RefreshActionTest, RefreshAllWithoutDevicesClosesAfterHalfASecond) {
  SearchManager manager;
  manager.deviceSettings().connectTimeoutSeconds = 60;
  DirectDispatcher dispatcher;
  SilentSink messages;
  std::optional<BlockingWaitWindow::Clock::duration> shownFor;
  RefreshAction action(manager, dispatcher, messages, [&] {
    struct TimedWindow : BlockingWaitWindow {
      explicit TimedWindow(std::optional<Clock::duration>& out) : out_(out) {}
      ~TimedWindow() override {
        if (closedAt()) out_ = *closedAt() - createdAt();
      }
      std::optional<Clock::duration>& out_;
    };
    return std::make_unique<TimedWindow>(shownFor);
  });
  action.refreshAll();
  ASSERT_TRUE(shownFor);
  // The start pause, and nothing to wait for: not the 60 s time-out.
  EXPECT_GE(*shownFor, 490ms);
  EXPECT_LT(*shownFor, 20s);
  EXPECT_EQ(messages.messages, 0);
}

TEST(RefreshActionTest, ACloseHandedOverAfterTheActionEndedTouchesNoWindow) {
  SearchManager manager;
  QueueDispatcher dispatcher;
  SilentSink messages;
  auto closes = std::make_shared<std::atomic<int>>(0);
  RefreshAction action(manager, dispatcher, messages, [&] { return std::make_unique<StopAtOnceWindow>(closes); });
  // Stopped at once: the worker still posts its close when it ends, and the
  // action has destroyed the window by the time the call runs.
  action.refreshAll();
  EXPECT_EQ(dispatcher.runPending(), 1u);
  EXPECT_EQ(*closes, 0);
}

}  // namespace
