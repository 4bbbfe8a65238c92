// Any bytes as what a sender puts on the line, read by the XMODEM receiver:
// it must end (taken, refused or given up) without reading past anything.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Xmodem.h"

namespace {

// Hands out the fuzz bytes in the sizes asked for; silence once they run out.
class ScriptedLine : public platform::ByteLink {
 public:
  ScriptedLine(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  int write(const std::uint8_t*, std::size_t count) override { return static_cast<int>(count); }
  int readTimed(std::uint8_t* buffer, std::size_t maximum, int, int) override {
    const std::size_t count = std::min(maximum, size_ - offset_);
    std::copy_n(data_ + offset_, count, buffer);
    offset_ += count;
    return static_cast<int>(count);
  }
  void discardInput() override {}

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t offset_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ScriptedLine line(data, size);
  std::vector<std::uint8_t> received;
  const platform::XmodemOutcome outcome = platform::xmodemReceive(line, received);
  // Every byte taken came from a whole good block.
  if (received.size() % 128 != 0) __builtin_trap();
  if (received.size() > size) __builtin_trap();
  if (!outcome.ok && outcome.reason.empty()) __builtin_trap();
  return 0;
}
