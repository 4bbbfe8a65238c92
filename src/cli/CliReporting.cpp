/*
 * Passes message-box text to an error stream as prefixed lines, one whole line per message under a
 * mutex, and answers every question with No. PendingProblems collects problem texts from any
 * thread until printTo writes them out with a warning prefix and empties the queue.
 */
#include "cli/CliReporting.h"

void StderrMessageSink::warning(std::string_view text) {
  std::lock_guard hold(lock_);
  err_ << levelPrefix(LogLevel::warning, journal_) << "ziv-cli: warning: " << text << std::endl;
}

void StderrMessageSink::information(std::string_view text) {
  std::lock_guard hold(lock_);
  err_ << levelPrefix(LogLevel::info, journal_) << "ziv-cli: " << text << std::endl;
}

bool StderrMessageSink::question(std::string_view text) {
  std::lock_guard hold(lock_);
  // The line states the No answer that is returned, so the log shows that the question was not
  // confirmed.
  err_ << levelPrefix(LogLevel::notice, journal_) << "ziv-cli: " << text << " (answered No)" << std::endl;
  return false;
}

void PendingProblems::add(const std::string& text) {
  std::lock_guard hold(lock_);
  lines_.push_back(text);
}

void PendingProblems::printTo(std::ostream& err, bool journal) {
  std::vector<std::string> lines;
  {
    std::lock_guard hold(lock_);
    // Swapping under the lock empties the queue in one step. The writing then happens outside the
    // lock, and texts added meanwhile wait for the next print.
    lines.swap(lines_);
  }
  for (const std::string& line : lines) err << levelPrefix(LogLevel::warning, journal) << "ziv-cli: " << line << std::endl;
}
