#pragma once

// The plain-text activity log: one file per day in the log folder, one record
// per line ended by CR LF. Besides writing, it keeps the most recent record
// split into its time and information parts for the management console's
// alarm bar. Written by the window thread and the "logging" UDP thread.

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/Result.h"

class ActivityLog {
 public:
  // The current local time; replaceable so that tests can cross midnight.
  using LocalClock = std::function<std::tm()>;

  explicit ActivityLog(LocalClock clock = {});
  ~ActivityLog();
  ActivityLog(const ActivityLog&) = delete;
  ActivityLog& operator=(const ActivityLog&) = delete;

  void setFolder(const std::filesystem::path& folder);
  std::filesystem::path folder() const;

  // "<" + code + ">" + local time as "%b %d %H:%M:%S " + "INFO:" + text.
  std::string formatRecord(std::string_view code, std::string_view text) const;

  // Takes the text in as the last record, then appends it with CR LF to the
  // file of today's date in the folder; without a folder it writes nothing.
  // A failure when the file cannot be opened or written. A failed open is
  // retried at the next write.
  platform::Result write(std::string_view text);
  // write(formatRecord(code, text)): whether it was written. The program's
  // own records go on without one that could not be written; the datagram
  // intake is where a failing log is reported.
  bool writeRecord(std::string_view code, std::string_view text);

  // A datagram of the "logging" thread: written as received, except that
  // its control characters are escaped (see escapeDatagramText), so that a
  // device cannot end its record and forge others. The caller reports a
  // failure.
  platform::Result datagramIntake(std::string_view text);

  // The control bytes (below 0x20 except the tab, and DEL 0x7F) and the
  // backslash each become "\x" and two upper-case hex digits ("\x0D\x0A",
  // "\x1B", "\x5C"); all other bytes stay. So every "\x" in a written
  // datagram is an escape and the text can be told back exactly.
  static std::string escapeDatagramText(std::string_view text);

  struct LastRecord {
    std::string record;  // lastRecord
    std::string time;    // lastRecordTime: "TIME:" + the part between the first ">" and "INFO:"
    std::string info;    // lastRecordInfo: from the first "INFO:" to the end
  };
  LastRecord lastRecordParts() const;
  void clearLastRecord();

  // The path of today's file for the given local time.
  std::filesystem::path filePathFor(const std::tm& localTime) const;

 private:
  void takeInRecord(std::string_view text);
  // Opens `path` for appending unless it is the open file and still there;
  // the caller holds logLock.
  platform::Result openFileFor(const std::filesystem::path& path);
  void closeFile();

  LocalClock clock_;

  mutable std::mutex logLock;  // the folder and the file
  std::filesystem::path logFolder;
  std::filesystem::path logFilePath;
  std::FILE* logFile = nullptr;

  mutable std::mutex recordLock;  // the three last-record texts
  std::string lastRecord;
  std::string lastRecordTime;
  std::string lastRecordInfo;
};
