#pragma once

// Opens a URL or a folder with the user's desktop ("xdg-open"), the way the
// original platform's shell "open" verb does. The target is handed to the
// program as one argument, never through a shell.

#include <string>
#include <sys/types.h>

namespace platform {

class DesktopOpener {
 public:
  static constexpr const char* kDefaultProgram = "xdg-open";

  // `program` is looked up in PATH unless it holds a "/".
  explicit DesktopOpener(std::string program = kDefaultProgram);

  // Starts the program with `target` and returns without waiting for it;
  // the child is reaped when it ends. False, with lastError(), when it could
  // not be started.
  bool open(const std::string& target);

  // The process id of the last program started; 0 before the first.
  pid_t lastChildId() const { return lastChildId_; }
  const std::string& lastError() const { return lastError_; }

 private:
  std::string program_;
  pid_t lastChildId_ = 0;
  std::string lastError_;
};

}  // namespace platform
