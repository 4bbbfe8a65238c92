#pragma once

// Records the messages the core would show the user, instead of showing
// them; questions get a fixed answer. Safe to call from any thread.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/MessageSink.h"

namespace testing_support {

class RecordingMessageSink : public MessageSink {
 public:
  explicit RecordingMessageSink(bool answer = false) : answer_(answer) {}

  void warning(std::string_view text) override { record(warnings, text); }
  void information(std::string_view text) override { record(informations, text); }
  bool question(std::string_view text) override {
    record(questions, text);
    return answer_;
  }
  // A titled question is recorded with its title: "Search: Search device(s)?".
  bool questionTitled(std::string_view text, std::string_view title) override {
    return question(std::string(title) + ": " + std::string(text));
  }

  // The last message of any kind, "" before the first.
  std::string last() const {
    std::lock_guard guard(lock_);
    return all.empty() ? "" : all.back();
  }

  std::vector<std::string> warnings;
  std::vector<std::string> informations;
  std::vector<std::string> questions;
  std::vector<std::string> all;  // every message, in order

 private:
  void record(std::vector<std::string>& kind, std::string_view text) {
    std::lock_guard guard(lock_);
    kind.emplace_back(text);
    all.emplace_back(text);
  }

  mutable std::mutex lock_;
  bool answer_;
};

}  // namespace testing_support
