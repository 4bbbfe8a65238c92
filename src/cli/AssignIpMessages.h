#pragma once

// The IP dialogs' messages on the command line: said on standard error
// (through the session's sink), the last warning kept for the results, and
// the question about a new search left unasked, since nobody can answer it.

#include <string>

#include "common/MessageSink.h"

class AssignIpMessages : public MessageSink {
 public:
  explicit AssignIpMessages(MessageSink& messages) : messages_(messages) {}
  void warning(std::string_view text) override {
    lastWarning = text;
    messages_.warning(text);
  }
  void information(std::string_view text) override { messages_.information(text); }
  bool question(std::string_view) override { return false; }

  std::string lastWarning;

 private:
  MessageSink& messages_;
};
