#pragma once

// Device values are named "section|key". Query lists are built here; query
// and set replies are decoded into the record's maps.

#include <map>
#include <span>
#include <string>
#include <vector>

#include "protocol/ApMessage.h"

class QuerySetCommand {
 public:
  void add(const std::string& section, const std::string& key);
  const std::vector<AP_QUERY_PAIR>& pairs() const { return pairs_; }

 private:
  std::vector<AP_QUERY_PAIR> pairs_;
};

// "netDev1|ipv4Addr" -> ("netDev1", "ipv4Addr"); split at the first "|".
AP_QUERY_PAIR splitKeyName(const std::string& keyName);
std::string keyNameOf(const std::string& section, const std::string& key);

// The eight values the utility reads after every login.
const std::vector<std::string>& basicSettingsKeyNames();

enum class QuerySetReplyKind { query, set };

// Decodes the items of a query or set reply: per item section, key, value and
// error as length-prefixed texts. A query keeps the values (in
// `queryValues`), a set keeps the error texts (in `setErrors`). An item whose
// key is absent is skipped; nothing is read past the payload.
void decodeQuerySetReply(const AP_MSG_HEADER& header, std::span<const std::uint8_t> payload,
                         QuerySetReplyKind kind, std::map<std::string, std::string>& queryValues,
                         std::map<std::string, std::string>& setErrors);
