#pragma once

// What the desktop program's main window works with, handed over where the
// program is assembled; all the references outlive the window.

#include <filesystem>
#include <string>

#include "access/Scrambler.h"
#include "access/UtilityPasswordChangeController.h"

class AppSettings;
class MessageSink;
class ProgramRuntime;
class DeviceRegistry;
class WindowThreadDispatcher;

namespace platform {
class DesktopOpener;
class SettingsStore;
}  // namespace platform

struct DesktopServices {
  DeviceRegistry& manager;
  ProgramRuntime& runtime;
  AppSettings& settings;
  platform::SettingsStore& settingsStore;
  platform::DesktopOpener& opener;
  MessageSink& messages;
  WindowThreadDispatcher& dispatcher;
  std::filesystem::path programFolder;
  bool searchOnly = false;
  bool managementEnabled = true;
  ScramblingKey scramblingKey{};
  std::string utilityPassword;  // replaced when "Utility Login Options..." changes it
  // Reloads the credential list after a password change; none: the window's own.
  UtilityPasswordChangedHook onUtilityPasswordChanged;
  // Where the files the program delivers are (the executable's folder): the
  // signal pictures are read there first, then from the program folder.
  std::filesystem::path deliveredFolder;
};
