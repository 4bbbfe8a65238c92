#pragma once

// Tells the user that a log datagram could not be written, from the thread
// that received it, without waiting for the user: the warning is posted to
// the window thread, and while one is on screen further failures show
// nothing. A receiving thread that waited for the box would hold up the
// close (which waits for that thread), and a device that logs many times a
// second would fill the screen with boxes.

#include <atomic>
#include <memory>
#include <string>

class MessageSink;
class WindowThreadDispatcher;

class LogWriteWarning {
 public:
  LogWriteWarning();

  // Where warnings go: `sink`, called through `dispatcher`. Null for both
  // stops them. Set before the receiving threads start and cleared after
  // they ended; a warning already posted then shows nothing.
  void attach(MessageSink* sink, WindowThreadDispatcher* dispatcher);

  // Posts `text` as a warning unless the last one is still on screen;
  // returns at once.
  void report(const std::string& text);

 private:
  // Shared with the posted calls, which may run after this object is gone.
  struct Shared {
    std::atomic<MessageSink*> sink{nullptr};
    std::atomic<bool> onScreen{false};  // cleared when the user dismissed it
  };

  std::shared_ptr<Shared> shared_;
  std::atomic<WindowThreadDispatcher*> dispatcher_{nullptr};
};
