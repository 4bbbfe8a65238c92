#pragma once

// How the command line tells the user: message boxes become lines on
// standard error, and problems the core reports on its threads wait until
// the main thread, the one that writes to standard error, prints them.

#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/LogLevel.h"
#include "common/MessageSink.h"

class StderrMessageSink : public MessageSink {
 public:
  // `journal`: standard error is the journal's, lines carry their level.
  explicit StderrMessageSink(std::ostream& err, bool journal = false) : err_(err), journal_(journal) {}
  void warning(std::string_view text) override;
  void information(std::string_view text) override;
  // Nobody is there to answer: No.
  bool question(std::string_view text) override;

 private:
  std::mutex lock_;  // lines from several threads stay whole
  std::ostream& err_;
  bool journal_;
};

class PendingProblems {
 public:
  void add(const std::string& text);
  // Problems are warnings: with `journal`, lines carry that level.
  void printTo(std::ostream& err, bool journal = false);

 private:
  std::mutex lock_;
  std::vector<std::string> lines_;
};
