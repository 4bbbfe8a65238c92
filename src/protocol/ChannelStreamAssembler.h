#pragma once

// Cuts the byte stream of a command channel into messages. TCP keeps no
// message boundaries: a device may split a reply over several reads or put
// two replies in one. The assembler keeps what arrived, hands out each
// complete message that passes the channel's acceptance rule, and drops
// everything it holds once the stream cannot be the start of a valid
// message (it then has no way to find the next boundary). Pure: no sockets,
// no locks; one instance per channel, used by the channel's thread.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "protocol/ApMessage.h"

class ChannelStreamAssembler {
 public:
  // The largest message a channel accepts (the size of one read).
  static constexpr std::size_t kMaxMessageSize = 3072;
  // A message has at least its header.
  static constexpr std::size_t kMinMessageSize = AP_HEADER_SIZE;

  enum class Step {
    message,   // `header` and `message` hold the next complete message
    needMore,  // the next message has not fully arrived; nothing taken
    dropped,   // the buffered bytes could not start a valid message; all discarded
  };

  // Keeps bytes that arrived.
  void append(std::span<const std::uint8_t> bytes);

  // Takes the next message from the front of what is kept. Looks only at
  // bytes that arrived; the announced length decides where a message ends
  // (36 + bodyLength), and the header must pass isAcceptedChannelReply for
  // that length, which must lie within [kMinMessageSize, kMaxMessageSize].
  Step next(AP_MSG_HEADER& header, std::vector<std::uint8_t>& message);

  std::size_t buffered() const { return buffer_.size(); }
  void clear() { buffer_.clear(); }

 private:
  std::vector<std::uint8_t> buffer_;
};
