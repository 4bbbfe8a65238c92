#include "protocol/ChannelStreamAssembler.h"

namespace {

// bodyLength counts the bytes after its own field and the reserved words.
constexpr std::uint64_t kBodyLengthBase = 36;
constexpr std::size_t kBodyLengthOffset = 4;

std::uint64_t announcedLength(const std::vector<std::uint8_t>& buffer) {
  const std::uint8_t* at = buffer.data() + kBodyLengthOffset;
  const std::uint32_t bodyLength = static_cast<std::uint32_t>(at[0]) << 24 |
                                   static_cast<std::uint32_t>(at[1]) << 16 |
                                   static_cast<std::uint32_t>(at[2]) << 8 | at[3];
  return kBodyLengthBase + bodyLength;
}

bool withinLimits(std::uint64_t length) {
  return length >= ChannelStreamAssembler::kMinMessageSize &&
         length <= ChannelStreamAssembler::kMaxMessageSize;
}

}  // namespace

void ChannelStreamAssembler::append(std::span<const std::uint8_t> bytes) {
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

ChannelStreamAssembler::Step ChannelStreamAssembler::next(AP_MSG_HEADER& header,
                                                          std::vector<std::uint8_t>& message) {
  // The length field alone already tells a stream that cannot be valid, so a
  // bad one is dropped before the rest of its header comes.
  if (buffer_.size() < kBodyLengthOffset + 4) return Step::needMore;
  const std::uint64_t length = announcedLength(buffer_);
  if (!withinLimits(length)) {
    buffer_.clear();
    return Step::dropped;
  }
  if (buffer_.size() < AP_HEADER_SIZE) return Step::needMore;

  AP_MSG_HEADER decoded;
  decodeHeader(std::span<const std::uint8_t>(buffer_.data(), AP_HEADER_SIZE), decoded);
  if (!isAcceptedChannelReply(static_cast<std::size_t>(length), decoded)) {
    buffer_.clear();
    return Step::dropped;
  }
  if (buffer_.size() < length) return Step::needMore;

  const auto end = buffer_.begin() + static_cast<std::ptrdiff_t>(length);
  message.assign(buffer_.begin(), end);
  buffer_.erase(buffer_.begin(), end);
  header = decoded;
  return Step::message;
}
