#pragma once

// The main window's Refresh and Refresh All without the window: each creates
// its wait window (through the front end) and its worker, shows the window
// modally, and once it has closed ends the worker and destroys both before
// returning. The caller then updates the panel and the list.

#include <functional>
#include <memory>

#include "operations/QueryWaitWindow.h"

class MessageSink;
class DeviceRegistry;
class WindowThreadDispatcher;
class ZIVDevice;

class RefreshAction {
 public:
  // Creates one wait window per use; its showModal() is the front end's
  // modal show.
  using WaitWindowFactory = std::function<std::unique_ptr<QueryWaitWindow>()>;

  // Everything borrowed must outlive the action and the calls its workers
  // hand to the window thread.
  RefreshAction(DeviceRegistry& manager, WindowThreadDispatcher& dispatcher, MessageSink& messages,
                WaitWindowFactory createWaitWindow);

  // Refresh of one record; afterwards the record's channel is told to stop,
  // so that its loop ends at its next turn. Runs on the window thread.
  void refresh(ZIVDevice& record);
  // Refresh All over the broadcast search's table. Runs on the window thread.
  void refreshAll();

 private:
  DeviceRegistry& manager_;
  WindowThreadDispatcher& dispatcher_;
  MessageSink& messages_;
  WaitWindowFactory createWaitWindow_;
};
