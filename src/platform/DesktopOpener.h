#pragma once

// Opens a URL or a folder with the user's desktop ("xdg-open"), the way the
// original platform's shell "open" verb does. The target is handed to the
// program as one argument, never through a shell.

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Result.h"

namespace platform {

class DesktopOpener {
 public:
  static constexpr const char* kDefaultProgram = "xdg-open";

  // `program` is looked up in PATH unless it holds a "/".
  explicit DesktopOpener(std::string program = kDefaultProgram);

  // Starts the program with `target` and returns without waiting for it;
  // the child is reaped when it ends. A failure when it could not be
  // started.
  Result open(const std::string& target);

  // What went wrong with programs started earlier that have since ended with
  // a failure status (xdg-open with no application for the URL, say), one
  // text each, oldest first; they are forgotten once taken. Any thread.
  std::vector<std::string> takeFailures();

  // The process id of the last program started; 0 before the first.
  pid_t lastChildId() const { return lastChildId_; }

 private:
  // Shared with the threads that reap the children: they may end after
  // the opener.
  struct Failures {
    std::mutex lock;
    std::vector<std::string> texts;
  };

  std::string program_;
  pid_t lastChildId_ = 0;
  std::shared_ptr<Failures> failures_ = std::make_shared<Failures>();
};

}  // namespace platform
