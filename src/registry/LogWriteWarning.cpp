/*
 * The sink and the on-screen flag live in a shared block that each posted call holds, so a box
 * that outlasts this object still finds them.
 */
#include "registry/LogWriteWarning.h"

#include "common/MessageSink.h"
#include "common/WindowThreadDispatcher.h"

LogWriteWarning::LogWriteWarning() : shared_(std::make_shared<Shared>()) {}

void LogWriteWarning::attach(MessageSink* sink, WindowThreadDispatcher* dispatcher) {
  dispatcher_.store(dispatcher);
  shared_->sink.store(sink);
}

void LogWriteWarning::report(const std::string& text) {
  WindowThreadDispatcher* dispatcher = dispatcher_.load();
  if (dispatcher == nullptr || shared_->sink.load() == nullptr) return;
  // Only the caller that flips the flag from false posts; other failures are dropped until the box
  // is dismissed.
  if (shared_->onScreen.exchange(true)) return;
  dispatcher->post([shared = shared_, text] {
    // Returns when the user has dismissed the box.
    if (MessageSink* sink = shared->sink.load()) sink->warning(text);
    shared->onScreen = false;
  });
}
