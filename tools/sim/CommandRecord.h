#pragma once

// The command record: one line per thing a device did on its command
// channel, "MAC what" (see CommandOutcome::records), appended to a file and
// flushed line by line, so that a test can read what reached the devices,
// in order, while the simulator runs.

#include <fstream>
#include <string>

class CommandRecord {
 public:
  // Opens `path` for appending; false with `error` set.
  bool open(const std::string& path, std::string& error);
  bool isOpen() const { return file_.is_open(); }
  // Writes "macText what" and a line feed; nothing when not open.
  void write(const std::string& macText, const std::string& what);

 private:
  std::ofstream file_;
};
