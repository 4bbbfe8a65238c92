#pragma once

// A search thread that sends nothing and has seen nothing: for windows and
// controllers whose test does not look at what the threads were asked.

#include <cstdint>
#include <string>
#include <vector>

#include "registry/SearchThreadControl.h"

namespace testing_support {

class IdleSearchThread : public SearchThreadControl {
 public:
  void update(int) override {}
  void sendOnce() override {}
  void setReceiveEnabled(bool) override {}
  void setSearchMode(std::uint8_t) override {}
  void setTargetAddress(const std::string&) override {}
  void setTargetList(const std::vector<std::string>&) override {}
  bool isListSent() const override { return false; }
  bool isReplySeen() const override { return false; }
  void clearReplySeen() override {}
};

}  // namespace testing_support
