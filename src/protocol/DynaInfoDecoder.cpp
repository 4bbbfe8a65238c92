/*
 * Decodes the dynamic information reply into a Page through a FieldReader that only moves forward
 * over a span cut to `remaining`. decodeDynaInfo reads the title, then calls decodeTab until the
 * bytes run out. decodeTab reads a tab tag and name, then each group tag with its items tag, and
 * hands the items to decodeItems. Each step returns false on a short field or an unexpected tag,
 * and everything stored before that point stays in the page.
 */
#include "protocol/DynaInfoDecoder.h"

#include <algorithm>
#include <optional>

namespace {

// Reads fields off the front of the payload while they fit in `remaining`.
class FieldReader {
 public:
  // Cutting to the smaller of the two gives every later size check one bound, so a `remaining`
  // larger than the payload still reads no further than the payload.
  FieldReader(std::span<const std::uint8_t> payload, std::size_t remaining)
      : bytes_(payload.first(std::min(remaining, payload.size()))) {}

  bool hasMore() const { return position_ < bytes_.size(); }

  std::optional<std::uint16_t> peekU16() const {
    // position_ never passes bytes_.size(), because every advance comes after a check that the
    // bytes are there, so this subtraction cannot wrap.
    if (bytes_.size() - position_ < 2) return std::nullopt;
    return static_cast<std::uint16_t>(bytes_[position_] << 8 | bytes_[position_ + 1]);
  }

  std::optional<std::uint16_t> readU16() {
    auto value = peekU16();
    if (value) position_ += 2;
    return value;
  }

  // The next tag's first number, when a whole 6-byte tag is there.
  std::optional<std::uint16_t> peekTag() const {
    // takeTag reads the second number and skips all six bytes without checking, so it relies on
    // this check having passed first.
    if (bytes_.size() - position_ < 6) return std::nullopt;
    return peekU16();
  }

  // Takes a tag and returns its second number (the item count of tag 28).
  std::uint16_t takeTag() {
    const std::uint16_t second = static_cast<std::uint16_t>(bytes_[position_ + 2] << 8 | bytes_[position_ + 3]);
    position_ += 6;
    return second;
  }

  std::optional<std::string> readText() {
    const auto length = peekU16();
    // The peek has already made sure two bytes follow, so subtracting 2 cannot wrap; a text longer
    // than what follows leaves position_ where it was.
    if (!length || bytes_.size() - position_ - 2 < *length) return std::nullopt;
    position_ += 2;
    std::string text(reinterpret_cast<const char*>(bytes_.data() + position_), *length);
    position_ += *length;
    return text;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

// peekTag is empty when fewer than six bytes remain, and an empty optional never equals a tag, so
// a cut-off tag reads as a mismatch.
bool nextTagIs(const FieldReader& reader, std::uint16_t tag) { return reader.peekTag() == tag; }

// One group's items; false when the decoding must end.
bool decodeItems(FieldReader& reader, std::uint16_t count, Entrys& group, const DynaItemSink& onItem) {
  for (std::uint16_t i = 0; i < count; ++i) {
    const auto kind = reader.readU16();
    if (!kind) return false;
    const auto label = reader.readText();
    if (!label) return false;
    const auto value = reader.readText();
    if (!value) return false;
    group.entries.push_back({*kind, *label, *value});
    if (onItem) onItem(group.entries.back());
  }
  return true;
}

// One tab with its groups; false when the decoding must end.
bool decodeTab(FieldReader& reader, Page& page, const DynaItemSink& onItem) {
  if (!nextTagIs(reader, DynaTag::tab)) return false;
  reader.takeTag();
  const auto tabName = reader.readText();
  if (!tabName) return false;
  page.tabs.push_back(*tabName);
  if (!nextTagIs(reader, DynaTag::group)) return false;

  EntrySets groups;
  while (nextTagIs(reader, DynaTag::group)) {
    reader.takeTag();
    const auto kind = reader.readU16();
    if (!kind) return false;
    const auto groupName = reader.readText();
    if (!groupName) return false;
    groups.push_back({*kind, *groupName});
    // Reassigned after each group, so the tab's list holds the groups read so far even when a
    // later group fails.
    page.groupsOfTab[*tabName] = groups;

    if (!nextTagIs(reader, DynaTag::items)) return false;
    const std::uint16_t count = reader.takeTag();
    Entrys group{*groupName, {}};
    const bool complete = decodeItems(reader, count, group, onItem);
    // Stored before the check, so the items read before a failure are kept; a group name repeated
    // in another tab replaces the earlier group's entries.
    page.entriesOfGroup[*groupName] = std::move(group);
    if (!complete) return false;
  }
  return true;
}

}  // namespace

void decodeDynaInfo(std::span<const std::uint8_t> payload, std::size_t remaining, Page& page,
                    const DynaItemSink& onItem) {
  page = Page{};
  FieldReader reader(payload, remaining);
  const auto title = reader.readText();
  if (!title) return;
  page.title = *title;
  // Bytes left after a whole tab must start another tab; anything else, including fewer than six
  // trailing bytes, ends the decoding.
  while (reader.hasMore()) {
    if (!decodeTab(reader, page, onItem)) return;
  }
}
