// Any bytes as the command channel's receive stream, cut into reads at
// points the input chooses. Input: repeated [u16 big-endian read size][that
// many bytes]; a short last read takes what is left.
//
// Every message handed out must be the exact next bytes of the stream, lie
// within the channel's limits and pass the acceptance rule; a drop discards
// exactly what was held; nothing is lost or invented.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "protocol/ChannelStreamAssembler.h"

namespace {

void check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  std::vector<std::uint8_t> stream;  // every byte appended, in order
  std::size_t consumed = 0;          // stream bytes handed out or dropped
  ChannelStreamAssembler assembler;
  AP_MSG_HEADER header;
  std::vector<std::uint8_t> message;

  std::size_t at = 0;
  while (at + 2 <= input.size()) {
    const std::size_t wanted = static_cast<std::size_t>(input[at]) << 8 | input[at + 1];
    at += 2;
    const std::size_t take = wanted < input.size() - at ? wanted : input.size() - at;
    const auto read = input.subspan(at, take);
    at += take;
    stream.insert(stream.end(), read.begin(), read.end());
    assembler.append(read);

    for (;;) {
      const std::size_t held = assembler.buffered();
      check(consumed + held == stream.size());
      const ChannelStreamAssembler::Step step = assembler.next(header, message);
      if (step == ChannelStreamAssembler::Step::needMore) {
        check(assembler.buffered() == held);
        break;
      }
      if (step == ChannelStreamAssembler::Step::dropped) {
        check(assembler.buffered() == 0);
        consumed += held;
        break;
      }
      check(message.size() >= ChannelStreamAssembler::kMinMessageSize);
      check(message.size() <= ChannelStreamAssembler::kMaxMessageSize);
      check(message.size() == 36 + std::size_t{header.bodyLength});
      check(isAcceptedChannelReply(message.size(), header));
      check(std::memcmp(message.data(), stream.data() + consumed, message.size()) == 0);
      consumed += message.size();
    }
    // What stays held is the start of one message, never a whole one.
    check(assembler.buffered() < ChannelStreamAssembler::kMaxMessageSize);
  }
  return 0;
}
