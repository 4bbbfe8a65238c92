/*
 * Formats status-log lines and file names, and keeps one open append file per device. append goes
 * through fileOf. fileOf makes the folder once, builds the name from the parsed MAC and address,
 * opens the file and caches it by MAC text. A device whose folder or file failed goes into
 * refused_ and is skipped until closeAll empties files_, refused_ and unnamed_. Every problem goes
 * through the optional report callback.
 */
#include "management/StatusLog.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/Ipv4Text.h"
#include "platform/MacAddress.h"

namespace {

// Strings of different lengths are unequal at once; otherwise each byte is compared through
// tolower, so "not connected" matches "Not connected" but "Not connected " does not.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::string statusLogStamp(const std::tm& time) {
  char stamp[96];
  // tm_mon counts from 0 and tm_year from 1900, so both are shifted before printing; tm_mon 0
  // prints as 01. The trailing comma separates the stamp from the signal field.
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d,", time.tm_year + 1900, time.tm_mon + 1,
                time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec);
  return stamp;
}

std::string statusLogLine(const std::string& stamp, const std::string& signalDbm, const std::string& txRate) {
  std::string line;
  line.reserve(stamp.size() + signalDbm.size() + 5);
  line += stamp;
  // Once the rate reads "Not connected", the signal text is ignored and "N/A" is written in its
  // place, whatever the device reported.
  if (equalsIgnoringCase(txRate, "Not connected")) {
    line += "N/A";
  } else {
    // The device's text: a line break or a comma in it would forge lines or
    // fields of the log.
    for (const char c : signalDbm) line += static_cast<unsigned char>(c) < 0x20 || c == ',' || c == 0x7F ? '?' : c;
  }
  line += "\r\n";
  return line;
}

std::string statusLogLine(const std::tm& time, const std::string& signalDbm, const std::string& txRate) {
  return statusLogLine(statusLogStamp(time), signalDbm, txRate);
}

std::optional<std::string> statusLogFileName(std::string_view macText, std::string_view ipText) {
  std::string dashed(macText);
  std::replace(dashed.begin(), dashed.end(), ':', '-');
  const auto mac = platform::parseMacText(dashed);
  const auto address = platform::parseIpv4(ipText);
  if (!mac || !address) return std::nullopt;
  std::string ip = platform::formatIpv4(*address);
  std::replace(ip.begin(), ip.end(), '.', '-');
  return platform::formatMacText(*mac) + "_" + ip + ".csv";
}

StatusLogs::StatusLogs(std::filesystem::path programFolder, ProblemReport report)
    : folder_(std::move(programFolder) / kFolderName), report_(std::move(report)) {}

bool StatusLogs::append(const std::string& macText, const std::string& ipText, std::string_view line) {
  platform::ExclusiveAppendFile* file = fileOf(macText, ipText);
  if (file == nullptr) return false;
  const platform::Result appended = file->append(line);
  if (appended) return true;
  // A failed write drops the cached file and refuses the MAC, so later passes return false at once
  // instead of retrying until closeAll.
  report("Cannot write the status log of " + macText + ": " + appended.reason());
  files_.erase(macText);
  refused_.insert(macText);
  return false;
}

// Clearing refused_ and unnamed_ as well means every device is tried again, and its problems
// reported again, after closeAll.
void StatusLogs::closeAll() {
  files_.clear();
  refused_.clear();
  unnamed_.clear();
}

platform::ExclusiveAppendFile* StatusLogs::fileOf(const std::string& macText, const std::string& ipText) {
  // The cache key is the MAC text alone, so the address seen at the first open fixes the file name
  // for as long as the entry stays.
  if (const auto found = files_.find(macText); found != files_.end()) return &found->second;
  if (refused_.contains(macText)) return nullptr;
  // folderReady_ is set only after ensureFolder succeeds, so a failure is retried for the next new
  // device while this one stays refused.
  if (!folderReady_) {
    if (const platform::Result made = platform::ensureFolder(folder_); !made) {
      report("No status logs: " + made.reason());
      refused_.insert(macText);
      return nullptr;
    }
    folderReady_ = true;
  }
  const auto name = statusLogFileName(macText, ipText);
  if (!name) {
    // Not refused for good: a later reply may bring a usable address.
    if (unnamed_.insert(macText + " " + ipText).second) {
      report("No status log for the device " + macText + " at " + ipText + ": not a MAC address and IPv4 address");
    }
    return nullptr;
  }
  platform::ExclusiveAppendFile file;
  if (const platform::Result opened = file.open(folder_ / *name); !opened) {
    report("No status log for the device " + macText + ": " + opened.reason());
    refused_.insert(macText);
    return nullptr;
  }
  // The file is moved into the map, and a pointer to the map's node is returned. Map nodes do not
  // move, so the pointer holds until append erases the entry or closeAll clears the map.
  return &files_.emplace(macText, std::move(file)).first->second;
}

// The callback defaults to empty; problems are then dropped without a report.
void StatusLogs::report(const std::string& text) {
  if (report_) report_(text);
}
