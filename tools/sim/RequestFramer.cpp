/*
 * Gathers a connection's bytes in one buffer and hands out whole messages from its front: append
 * adds bytes, next checks the header's length fields and copies out one message once all of it has
 * arrived. An offset marks what was already handed out.
 */
#include "RequestFramer.h"

namespace {

constexpr std::size_t bodyLengthBase = 36;
constexpr std::size_t commandLengthBase = 40;
// Consumed bytes are dropped from the buffer's front once this many gather.
constexpr std::size_t compactThreshold = 4096;

}  // namespace

void RequestFramer::append(std::span<const std::uint8_t> bytes) {
  if (broken_) return;
  // When everything has been handed out the buffer is just emptied; otherwise the consumed front
  // is erased only once 4096 bytes gather.
  if (start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  } else if (start_ >= compactThreshold) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

RequestFramer::Status RequestFramer::next(ApMessage& message) {
  if (broken_) return Status::broken;
  const std::span<const std::uint8_t> pending = std::span(buffer_).subspan(start_);
  AP_MSG_HEADER header;
  if (!decodeHeader(pending, header)) return Status::needMore;
  // 64 bits: bodyLength may be anything a peer sends.
  const std::uint64_t length = std::uint64_t{header.bodyLength} + bodyLengthBase;
  // Example: bodyLength 100 gives a 136-byte message, which passes only with commandLength 96.
  if (length < AP_HEADER_SIZE || length != std::uint64_t{header.commandLength} + commandLengthBase) {
    broken_ = true;
    return Status::broken;
  }
  if (pending.size() < length) return Status::needMore;
  message.assign(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(length));
  start_ += static_cast<std::size_t>(length);
  return Status::message;
}
