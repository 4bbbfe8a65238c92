#pragma once

// The desktop program put together as its start does, over the program
// folder `data` and in the network namespace of the constructing thread:
// the search engine with its threads, the settings read from the folder's
// settings file and applied, and the main window (not yet shown). Header-
// only: ZIV_BIN_DIR comes from the test target.

#include <filesystem>
#include <memory>

#include "app/AppSettings.h"
#include "app/ProgramRuntime.h"
#include "discovery/SearchManager.h"
#include "gui/QtDispatcher.h"
#include "gui/app/TAppForm.h"
#include "platform/DesktopOpener.h"
#include "platform/SettingsStore.h"
#include "support/RecordingMessageSink.h"

namespace testing_support {

struct DesktopProgram {
  explicit DesktopProgram(const std::filesystem::path& data) : store(data / "ZIVSearch.ini") {
    manager.setMessageSink(&messages, &dispatcher);
    started = runtime.start(data) && settings.load(store);
    settings.apply(manager.deviceSettings());
    form = std::make_unique<TAppForm>(DesktopServices{manager, runtime, settings, store, opener, messages, dispatcher,
                                                      data, false, true, {}, "", {}, ZIV_BIN_DIR});
  }
  ~DesktopProgram() {
    form.reset();
    manager.setMessageSink(nullptr, nullptr);
  }
  DesktopProgram(const DesktopProgram&) = delete;
  DesktopProgram& operator=(const DesktopProgram&) = delete;

  SearchManager manager;
  RecordingMessageSink messages;
  QtDispatcher dispatcher;
  ProgramRuntime runtime{manager};
  platform::SettingsStore store;
  AppSettings settings;
  platform::DesktopOpener opener{"true"};
  bool started = false;  // the threads run and the settings file was read
  std::unique_ptr<TAppForm> form;
};

}  // namespace testing_support
