#pragma once

// The status logs of the managed devices: one CSV file per device in the
// folder "Signal" of the program folder, one line per update pass, each
// file kept open and locked while the console runs.

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/ExclusiveAppendFile.h"

// "yyyy-mm-dd hh:nn:ss," then the signal strength in dBm, or "N/A" when
// the transmission rate reads "Not connected" in any case; then CR LF.
std::string statusLogLine(const std::tm& time, const std::string& signalDbm, const std::string& txRate);
// The same in two steps, so that a pass formats its time once: the stamp
// "yyyy-mm-dd hh:nn:ss," and the line that starts with it.
std::string statusLogStamp(const std::tm& time);
std::string statusLogLine(const std::string& stamp, const std::string& signalDbm, const std::string& txRate);

// "00-11-22-33-44-55_192-168-1-20.csv" for the MAC text 00-11-22-33-44-55
// (or with ":") and the address 192.168.1.20. Built only from the parsed
// MAC and address, so a text that is neither cannot steer the path: none.
std::optional<std::string> statusLogFileName(std::string_view macText, std::string_view ipText);

class StatusLogs {
 public:
  static constexpr const char* kFolderName = "Signal";

  // Where a file that cannot be opened is reported, once per device.
  using ProblemReport = std::function<void(const std::string& text)>;

  explicit StatusLogs(std::filesystem::path programFolder, ProblemReport report = {});

  // Appends `line` to the device's file, opening it at the device's first
  // line under the name its MAC and address give then (a later address
  // change does not rename it). False when the device has no usable file.
  bool append(const std::string& macText, const std::string& ipText, std::string_view line);
  void closeAll();

  std::filesystem::path folder() const { return folder_; }
  std::size_t openCount() const { return files_.size(); }

 private:
  platform::ExclusiveAppendFile* fileOf(const std::string& macText, const std::string& ipText);
  void report(const std::string& text);

  std::filesystem::path folder_;
  ProblemReport report_;
  bool folderReady_ = false;
  std::map<std::string, platform::ExclusiveAppendFile, std::less<>> files_;
  // Devices whose file could not be opened: not tried again on every pass.
  std::set<std::string, std::less<>> refused_;
  // "MAC address" texts that give no file name, each reported once.
  std::set<std::string, std::less<>> unnamed_;
};
