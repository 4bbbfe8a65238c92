#pragma once

// Decodes the dynamic information reply: a title, then tabs (tag 26), each
// with groups (tag 27, kind, name) and their items (tag 28 with a count;
// per item kind, label, value). Texts are a u16 length and the bytes.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "protocol/Page.h"

namespace DynaTag {
constexpr std::uint16_t tab = 26;
constexpr std::uint16_t group = 27;
constexpr std::uint16_t items = 28;
}  // namespace DynaTag

// Called for every item read in full, in reply order.
using DynaItemSink = std::function<void(const Entry& entry)>;

// Decodes `payload` (at most `remaining` bytes of it) into `page`, which is
// emptied first. A field that does not fit in what remains ends the decoding
// and keeps what came before; a tag that does not start the expected
// element is left unread and ends it too.
void decodeDynaInfo(std::span<const std::uint8_t> payload, std::size_t remaining, Page& page,
                    const DynaItemSink& onItem);
