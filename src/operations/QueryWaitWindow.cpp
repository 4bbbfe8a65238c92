/*
 * All copies of a WaitWindowRef share one pointer and mutex. A release() through any copy makes
 * every later closeWhenShowing() do nothing.
 */
#include "operations/QueryWaitWindow.h"

WaitWindowRef::WaitWindowRef(QueryWaitWindow& window) : shared_(std::make_shared<Shared>()) {
  shared_->window = &window;
}

void WaitWindowRef::closeWhenShowing() const {
  std::lock_guard guard(shared_->lock);
  if (shared_->window != nullptr && shared_->window->isShowing()) shared_->window->closeWindow();
}

void WaitWindowRef::release() {
  std::lock_guard guard(shared_->lock);
  shared_->window = nullptr;
}
