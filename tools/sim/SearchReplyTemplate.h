#pragma once

// A device's search reply, built once; each request only rewrites the two
// fields that depend on the requester. Keeps answering 10,000 devices free of
// per-reply building and allocation.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "SimDevice.h"
#include "protocol/ApMessage.h"

// The reply's utilityIp field: the requester's address text, NUL padded.
using UtilityIpField = std::array<std::uint8_t, ApSearchField::utilityIp>;

// Copies at most the field's width of `text` and pads with NUL.
UtilityIpField makeUtilityIpField(std::string_view text);

class SearchReplyTemplate {
 public:
  explicit SearchReplyTemplate(const SimDevice& device);

  // Writes the requester's MAC and address into the reply and returns its
  // bytes, valid until the next call.
  std::span<const std::uint8_t> patch(const platform::MacAddress& requesterMac,
                                      const UtilityIpField& utilityIp);

 private:
  ApMessage bytes_;
};
