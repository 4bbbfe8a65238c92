/*
 * Encodes a device's information page into the DYNA_INFO reply payload by walking the title, tabs,
 * groups and items in order and writing each one as tags, u16 kinds and length-prefixed texts.
 */
#include "SimPage.h"

#include <algorithm>

#include "WireBytes.h"

namespace {

// The largest item count that the u16 count field of the items tag can carry.
constexpr std::size_t maxCount = 0xFFFF;

// Every tag is three u16 values: the tag, a count, and a trailing zero. Tabs and groups pass no
// count, so they write (26, 0, 0) and (27, 0, 0).
void appendTag(ApMessage& payload, std::uint16_t tag, std::uint16_t count = 0) {
  wire::appendU16(payload, tag);
  wire::appendU16(payload, count);
  wire::appendU16(payload, 0);
}

}  // namespace

ApMessage encodeDynaInfoPayload(const SimPage& page) {
  ApMessage payload;
  appendLengthPrefixedText(payload, page.title);
  for (const SimPageTab& tab : page.tabs) {
    appendTag(payload, SimPageTag::tab);
    appendLengthPrefixedText(payload, tab.name);
    for (const SimPageGroup& group : tab.groups) {
      appendTag(payload, SimPageTag::group);
      wire::appendU16(payload, group.kind);
      appendLengthPrefixedText(payload, group.name);
      // The count is clamped before the loop so the announced count and the items written always
      // agree. A group of 70000 items writes 65535 and drops the rest.
      const std::size_t count = std::min(group.items.size(), maxCount);
      appendTag(payload, SimPageTag::items, static_cast<std::uint16_t>(count));
      for (std::size_t i = 0; i < count; ++i) {
        const SimPageItem& item = group.items[i];
        wire::appendU16(payload, item.kind);
        appendLengthPrefixedText(payload, item.label);
        appendLengthPrefixedText(payload, item.value);
      }
    }
  }
  return payload;
}
