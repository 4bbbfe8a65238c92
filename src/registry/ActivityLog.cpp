#include "registry/ActivityLog.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>
#include <utility>

#include "platform/LocalTime.h"

namespace {

// English abbreviations whatever the process locale: the front end may set
// one, and the log must read the same everywhere.
constexpr const char* monthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// "%b %d %H:%M:%S " of `time`.
std::string recordTime(const std::tm& time) {
  const int month = (time.tm_mon >= 0 && time.tm_mon < 12) ? time.tm_mon : 0;
  char text[32];
  std::snprintf(text, sizeof text, "%s %02d %02d:%02d:%02d ", monthNames[month], time.tm_mday,
                time.tm_hour, time.tm_min, time.tm_sec);
  return text;
}

// "%Y-%m-%d.log" of `time`.
std::string dayFileName(const std::tm& time) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d.log", time.tm_year + 1900, time.tm_mon + 1,
                time.tm_mday);
  return text;
}

}  // namespace

ActivityLog::ActivityLog(LocalClock clock)
    : clock_(clock ? std::move(clock) : LocalClock(platform::localTimeNow)) {}

ActivityLog::~ActivityLog() {
  std::lock_guard hold(logLock);
  closeFile();
}

void ActivityLog::setFolder(const std::filesystem::path& folder) {
  std::lock_guard hold(logLock);
  logFolder = folder;
}

std::filesystem::path ActivityLog::folder() const {
  std::lock_guard hold(logLock);
  return logFolder;
}

std::string ActivityLog::formatRecord(std::string_view code, std::string_view text) const {
  std::string record = "<";
  record += code;
  record += ">";
  record += recordTime(clock_());
  record += "INFO:";
  record += text;
  return record;
}

std::filesystem::path ActivityLog::filePathFor(const std::tm& localTime) const {
  std::lock_guard hold(logLock);
  return logFolder / dayFileName(localTime);
}

platform::Result ActivityLog::write(std::string_view text) {
  takeInRecord(text);
  std::string line(text);
  line += "\r\n";
  const std::tm now = clock_();

  // One hold for choosing, opening and writing the file: two writers must
  // not close each other's file between the open and the write.
  std::lock_guard hold(logLock);
  // A log given no folder keeps its last record and writes nowhere: never
  // into whatever the current folder happens to be.
  if (logFolder.empty()) return platform::Result::success();
  if (platform::Result opened = openFileFor(logFolder / dayFileName(now)); !opened) return opened;

  errno = 0;
  const bool written = std::fwrite(line.data(), 1, line.size(), logFile) == line.size() &&
                       std::fflush(logFile) == 0;
  if (!written) return platform::Result::failure("Write log fail-error code:" + std::to_string(errno));
  return platform::Result::success();
}

bool ActivityLog::writeRecord(std::string_view code, std::string_view text) {
  return write(formatRecord(code, text)).ok();
}

platform::Result ActivityLog::datagramIntake(std::string_view text) { return write(escapeDatagramText(text)); }

std::string ActivityLog::escapeDatagramText(std::string_view text) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool control = (byte < 0x20 && byte != '\t') || byte == 0x7F;
    if (!control && byte != '\\') {
      escaped += c;
      continue;
    }
    escaped += "\\x";
    escaped += kHexDigits[byte >> 4];
    escaped += kHexDigits[byte & 0x0F];
  }
  return escaped;
}

ActivityLog::LastRecord ActivityLog::lastRecordParts() const {
  std::lock_guard hold(recordLock);
  return {lastRecord, lastRecordTime, lastRecordInfo};
}

void ActivityLog::clearLastRecord() {
  std::lock_guard hold(recordLock);
  if (lastRecord.empty()) return;
  lastRecord.clear();
  lastRecordTime.clear();
  lastRecordInfo.clear();
}

void ActivityLog::takeInRecord(std::string_view text) {
  std::lock_guard hold(recordLock);
  lastRecord = text;
  const std::size_t info = text.find("INFO:");
  if (info == std::string_view::npos) return;
  lastRecordInfo = text.substr(info);
  const std::string_view head = text.substr(0, info);
  const std::size_t close = head.find('>');
  if (close == std::string_view::npos) return;
  lastRecordTime = "TIME:";
  lastRecordTime += head.substr(close + 1);
}

platform::Result ActivityLog::openFileFor(const std::filesystem::path& path) {
  if (logFile != nullptr && logFilePath == path) {
    // A file whose folder was removed stays writable on Linux, and every
    // record written to it would be lost unseen: open it anew instead.
    std::error_code ignored;
    if (std::filesystem::exists(path, ignored)) return platform::Result::success();
  }
  closeFile();
  errno = 0;
  logFile = std::fopen(path.c_str(), "ab");
  const int openError = errno;
  logFilePath = path;
  if (logFile == nullptr) return platform::Result::failure("Could not open file-error code:" + std::to_string(openError));
  return platform::Result::success();
}

void ActivityLog::closeFile() {
  if (logFile != nullptr) std::fclose(logFile);
  logFile = nullptr;
}
