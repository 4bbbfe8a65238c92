#pragma once

// Cuts the byte stream of one command connection into whole messages: TCP
// may deliver a message in pieces or several in one read. A header whose two
// length fields disagree (commandLength + 40 != bodyLength + 36) or describe
// less than a header means the stream is not this protocol; it cannot be
// resynchronised, so the connection is dropped.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "protocol/ApMessage.h"

class RequestFramer {
 public:
  enum class Status { message, needMore, broken };

  void append(std::span<const std::uint8_t> bytes);

  // Moves the next whole message into `message` (Status::message). Once
  // broken, stays broken.
  Status next(ApMessage& message);

  std::size_t buffered() const { return buffer_.size() - start_; }

 private:
  std::vector<std::uint8_t> buffer_;
  std::size_t start_ = 0;  // first byte not yet handed out
  bool broken_ = false;
};
