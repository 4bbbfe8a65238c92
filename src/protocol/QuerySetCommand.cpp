/*
 * Builds query lists of section and key pairs and decodes query or set replies into maps keyed by
 * "section|key". splitKeyName and keyNameOf convert between the joined name and its two parts.
 * decodeQuerySetReply walks all items of a reply with one read position shared by them.
 */
#include "protocol/QuerySetCommand.h"

#include <algorithm>

void QuerySetCommand::add(const std::string& section, const std::string& key) {
  pairs_.push_back({section, key});
}

AP_QUERY_PAIR splitKeyName(const std::string& keyName) {
  const std::size_t bar = keyName.find('|');
  // A name without a bar is all key: "misc" gives section "" and key "misc", which keyNameOf turns
  // back into "|misc".
  if (bar == std::string::npos) return {"", keyName};
  return {keyName.substr(0, bar), keyName.substr(bar + 1)};
}

std::string keyNameOf(const std::string& section, const std::string& key) { return section + "|" + key; }

const std::vector<std::string>& basicSettingsKeyNames() {
  static const std::vector<std::string> names = {
      "board|deviceMACAddr", "netDev1|ipv4Addr", "netDev1|ipv4Mask",  "netDev1|ipv4GateWay",
      "netDev1|dhcp",        "netDev1|ipv4dns1", "netDev1|ipv4dns2", "misc|username"};
  return names;
}

void decodeQuerySetReply(const AP_MSG_HEADER& header, std::span<const std::uint8_t> payload,
                         QuerySetReplyKind kind, std::map<std::string, std::string>& queryValues,
                         std::map<std::string, std::string>& setErrors) {
  // The items run over the payload the header announces, never past what arrived.
  const std::span<const std::uint8_t> items =
      payload.first(std::min<std::size_t>(header.payloadLength, payload.size()));
  std::size_t position = 0;
  // Past the last byte no item can be read: a count of 65535 costs nothing more.
  for (std::uint16_t item = 0; item < header.itemCount && position < items.size(); ++item) {
    // A missing section counts as empty, so the item is still stored, under "|" + key.
    const std::string section = readLengthPrefixedText(items, position).value_or("");
    const std::optional<std::string> key = readLengthPrefixedText(items, position);
    // The value and error texts of this item are not read for it.
    if (!key) continue;
    const std::string keyName = keyNameOf(section, *key);
    const std::optional<std::string> value = readLengthPrefixedText(items, position);
    // Both value and error are read in every item whatever the kind; only the one that matches the
    // kind is kept.
    if (value && kind == QuerySetReplyKind::query) queryValues[keyName] = *value;
    const std::optional<std::string> error = readLengthPrefixedText(items, position);
    if (error && kind == QuerySetReplyKind::set) setErrors[keyName] = *error;
  }
}
