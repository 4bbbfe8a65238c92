#pragma once

// A search UDP thread that sends nothing and records, in order, what it was
// asked: for the directed searches' tests, which look at what the threads
// were told and when.

#include <cstdint>
#include <string>
#include <vector>

#include "registry/SearchThreadControl.h"

namespace testing_support {

class RecordingSearchThread : public SearchThreadControl {
 public:
  void update(int value) override {
    sending = value != 0;
    calls.push_back("update(" + std::to_string(value) + ")");
  }
  void sendOnce() override { calls.push_back("send once"); }
  void setReceiveEnabled(bool enabled) override {
    receiveEnabled = enabled;
    calls.push_back(enabled ? "receive on" : "receive off");
  }
  void setSearchMode(std::uint8_t mode) override {
    searchMode = mode;
    calls.push_back("mode " + std::to_string(mode));
  }
  void setTargetAddress(const std::string& address) override {
    targetAddress = address;
    calls.push_back("address " + address);
  }
  void setTargetList(const std::vector<std::string>& list) override {
    targetList = list;
    calls.push_back("list of " + std::to_string(list.size()));
  }
  bool isListSent() const override { return listSent; }
  bool isReplySeen() const override { return replySeen; }
  void clearReplySeen() override {
    replySeen = false;
    calls.push_back("reply seen cleared");
  }

  std::vector<std::string> calls;
  bool sending = false;
  bool receiveEnabled = false;
  std::uint8_t searchMode = 0;
  std::string targetAddress;
  std::vector<std::string> targetList;
  bool listSent = false;
  bool replySeen = false;
};

}  // namespace testing_support
