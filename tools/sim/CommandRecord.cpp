/*
 * Appends record lines to a file opened for appending and flushes each one at once; writes made
 * before a successful open are dropped.
 */
#include "CommandRecord.h"

bool CommandRecord::open(const std::string& path, std::string& error) {
  file_.open(path, std::ios::app);
  if (!file_) {
    error = "cannot write the command record \"" + path + "\"";
    return false;
  }
  return true;
}

void CommandRecord::write(const std::string& macText, const std::string& what) {
  if (!file_.is_open()) return;
  file_ << macText << ' ' << what << '\n' << std::flush;
}
