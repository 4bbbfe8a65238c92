/*
 * Turns helper requests and replies into single text lines and back. formatRequest and formatReply
 * write the version word, then the verb or outcome, then only the fields that case uses.
 * parseRequest and parseReply check the length and split the text with wordsOf. They then match
 * the version and demand exactly the arguments the verb or outcome takes. Any deviation gives
 * nullopt, never a partly filled value. Numbers go through decimal, which refuses leading zeros,
 * so each number has one accepted spelling.
 */
#include "platform/NetAdminProtocol.h"

#include <charconv>

#include "platform/Ipv4Text.h"

namespace platform::netadmin {

namespace {

// The wire name of each verb. verbOf searches these same names, so a new enumerator needs a case
// here and a place in verbOf's list. The empty name is returned only for a value outside the
// enumerators.
std::string_view verbName(Verb verb) {
  switch (verb) {
    case Verb::hello: return "hello";
    case Verb::allow: return "allow";
    case Verb::logPort: return "log-port";
    case Verb::route: return "route";
    case Verb::neighbour: return "neighbour";
    case Verb::remove: return "remove";
    case Verb::removeAll: return "remove-all";
  }
  return "";
}

// A linear search over the seven verbs; an unknown name gives nullopt.
std::optional<Verb> verbOf(std::string_view name) {
  for (Verb verb : {Verb::hello, Verb::allow, Verb::logPort, Verb::route, Verb::neighbour, Verb::remove,
                    Verb::removeAll}) {
    if (verbName(verb) == name) return verb;
  }
  return std::nullopt;
}

// Words separated by exactly one space: anything looser is no message of ours.
std::optional<std::vector<std::string_view>> wordsOf(std::string_view text) {
  std::vector<std::string_view> words;
  while (true) {
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    // An empty word comes from two spaces in a row, a leading or trailing space, or an empty text.
    // For "a  b", the second pass finds a space at position 0 and fails.
    if (word.empty()) return std::nullopt;
    for (char c : word) {
      // Only printable ASCII from '!' to '~' passes, so tabs, newlines and control bytes reject
      // the whole text. A byte above 127 fails whether char is signed (below '!') or unsigned
      // (above '~').
      if (c < '!' || c > '~') return std::nullopt;
    }
    words.push_back(word);
    // The last word has no space after it. The number of words is bounded only by the callers'
    // kMaxMessage check.
    if (space == std::string_view::npos) return words;
    text.remove_prefix(space + 1);
  }
}

template <typename Number>
std::optional<Number> decimal(std::string_view word) {
  Number value{};
  // "007" is refused but "0" passes. Twenty characters is the length of the largest 64-bit value.
  // from_chars reports overflow as an error, and the check on `end` rejects trailing characters
  // such as "12a".
  if (word.empty() || word.size() > 20 || (word.size() > 1 && word[0] == '0')) return std::nullopt;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

std::optional<unsigned> interfaceIndexOf(std::string_view word) {
  const std::optional<unsigned> index = decimal<unsigned>(word);
  // Zero names no interface, and the upper bound keeps the index within a positive int.
  if (!index || *index == 0 || *index > 0x7FFFFFFFu) return std::nullopt;
  return index;
}

}  // namespace

// Unused fields are left out. An allow request with no networks becomes just "ZIVNA/1 allow",
// which parseRequest accepts.
std::string formatRequest(const Request& request) {
  std::string text = std::string(kVersion) + " " + std::string(verbName(request.verb));
  switch (request.verb) {
    case Verb::hello:
    case Verb::removeAll:
      break;
    case Verb::allow:
      for (const Ipv4Network& network : request.allowed) text += " " + formatIpv4Network(network);
      break;
    case Verb::logPort:
      text += " " + std::to_string(request.interfaceIndex);
      break;
    case Verb::route:
      text += " " + formatIpv4(request.address) + " " + std::to_string(request.interfaceIndex);
      break;
    case Verb::neighbour:
      text += " " + formatIpv4(request.address) + " " + std::to_string(request.interfaceIndex) + " " +
              formatMacText(request.hardwareAddress);
      break;
    case Verb::remove:
      text += " " + formatIpv4(request.address);
      break;
  }
  return text;
}

// The length is checked before splitting, so an oversized datagram is rejected without further
// work. After the version and the verb, each verb demands its exact argument count.
std::optional<Request> parseRequest(std::string_view text) {
  if (text.size() > kMaxMessage) return std::nullopt;
  const std::optional<std::vector<std::string_view>> words = wordsOf(text);
  if (!words || words->size() < 2 || (*words)[0] != kVersion) return std::nullopt;
  const std::optional<Verb> verb = verbOf((*words)[1]);
  if (!verb) return std::nullopt;
  Request request;
  request.verb = *verb;
  const std::vector<std::string_view> arguments(words->begin() + 2, words->end());
  const auto needs = [&](std::size_t count) { return arguments.size() == count; };
  switch (*verb) {
    case Verb::hello:
    case Verb::removeAll:
      if (!needs(0)) return std::nullopt;
      return request;
    case Verb::allow:
      // From zero to kMaxAllowedNetworks networks; an empty list is a valid allow request.
      if (arguments.size() > kMaxAllowedNetworks) return std::nullopt;
      for (std::string_view word : arguments) {
        // Always with its prefix length, as written: one form per request.
        const std::optional<Ipv4Network> network = parseIpv4Network(word);
        if (!network || word.find('/') == std::string_view::npos) return std::nullopt;
        request.allowed.push_back(*network);
      }
      return request;
    case Verb::logPort: {
      if (!needs(1)) return std::nullopt;
      const std::optional<unsigned> index = interfaceIndexOf(arguments[0]);
      if (!index) return std::nullopt;
      request.interfaceIndex = *index;
      return request;
    }
    case Verb::route:
    case Verb::neighbour: {
      // route takes an address and an interface index; neighbour adds the MAC text as a third
      // argument.
      if (!needs(*verb == Verb::route ? 2 : 3)) return std::nullopt;
      const std::optional<std::uint32_t> address = parseIpv4(arguments[0]);
      const std::optional<unsigned> index = interfaceIndexOf(arguments[1]);
      if (!address || !index) return std::nullopt;
      request.address = *address;
      request.interfaceIndex = *index;
      if (*verb == Verb::neighbour) {
        const std::optional<MacAddress> mac = parseMacText(arguments[2]);
        // The MAC is accepted only in the exact text formatMacText writes, so any other spelling
        // parseMacText might take is refused.
        if (!mac || formatMacText(*mac) != arguments[2]) return std::nullopt;
        request.hardwareAddress = *mac;
      }
      return request;
    }
    case Verb::remove: {
      if (!needs(1)) return std::nullopt;
      const std::optional<std::uint32_t> address = parseIpv4(arguments[0]);
      if (!address) return std::nullopt;
      request.address = *address;
      return request;
    }
  }
  // Reached only for a Verb value outside the enumerators.
  return std::nullopt;
}

// Every outcome writes one value word except bad-request, which writes none; parseReply expects
// exactly this shape.
std::string formatReply(const Reply& reply) {
  const std::string head = std::string(kVersion) + " ";
  switch (reply.outcome) {
    case Outcome::ok: return head + "ok " + std::to_string(reply.count);
    case Outcome::refused: return head + "refused " + std::string(refusalName(reply.refusal));
    case Outcome::failed: return head + "failed " + std::to_string(reply.errorCode);
    case Outcome::badRequest: return head + "bad-request";
  }
  return head + "bad-request";
}

// bad-request is the only two-word reply, and every other outcome needs exactly three words.
// "ZIVNA/1 ok 3" gives okReply(3). "ZIVNA/1 failed 0" and "ZIVNA/1 failed -5" are refused, because
// the error code must be positive. A refusal named "none" is refused as well.
std::optional<Reply> parseReply(std::string_view text) {
  if (text.size() > kMaxMessage) return std::nullopt;
  const std::optional<std::vector<std::string_view>> words = wordsOf(text);
  if (!words || words->size() < 2 || (*words)[0] != kVersion) return std::nullopt;
  const std::string_view outcome = (*words)[1];
  // A default Reply is already badRequest with every other field zero.
  if (outcome == "bad-request" && words->size() == 2) return Reply{};
  if (words->size() != 3) return std::nullopt;
  const std::string_view value = (*words)[2];
  if (outcome == "ok") {
    const std::optional<std::uint64_t> count = decimal<std::uint64_t>(value);
    if (!count) return std::nullopt;
    return okReply(*count);
  }
  if (outcome == "refused") {
    const std::optional<HostEntryRefusal> refusal = refusalFromName(value);
    if (!refusal || *refusal == HostEntryRefusal::none) return std::nullopt;
    return refusedReply(*refusal);
  }
  if (outcome == "failed") {
    const std::optional<int> code = decimal<int>(value);
    if (!code || *code <= 0) return std::nullopt;
    return failedReply(*code);
  }
  return std::nullopt;
}

}  // namespace platform::netadmin
