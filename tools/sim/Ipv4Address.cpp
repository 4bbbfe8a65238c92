#include "Ipv4Address.h"

#include <charconv>

std::optional<std::uint32_t> parseIpv4(std::string_view text) {
  std::uint32_t address = 0;
  std::size_t at = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (at >= text.size() || text[at] != '.') return std::nullopt;
      ++at;
    }
    const std::size_t start = at;
    while (at < text.size() && at - start < 4 && text[at] >= '0' && text[at] <= '9') ++at;
    const std::size_t digits = at - start;
    if (digits == 0 || digits > 3) return std::nullopt;
    if (digits > 1 && text[start] == '0') return std::nullopt;
    unsigned value = 0;
    std::from_chars(text.data() + start, text.data() + at, value);
    if (value > 255) return std::nullopt;
    address = (address << 8) | value;
  }
  if (at != text.size()) return std::nullopt;
  return address;
}

std::string formatIpv4(std::uint32_t address) {
  return std::to_string(address >> 24) + '.' + std::to_string((address >> 16) & 0xFF) + '.' +
         std::to_string((address >> 8) & 0xFF) + '.' + std::to_string(address & 0xFF);
}

std::uint32_t Ipv4Network::mask() const {
  return prefixLength == 0 ? 0 : ~std::uint32_t{0} << (32 - prefixLength);
}

std::uint32_t Ipv4Network::broadcast() const { return network | ~mask(); }

bool parseIpv4Network(std::string_view text, Ipv4Network& network, std::string& error) {
  const std::size_t slash = text.find('/');
  const auto address = parseIpv4(text.substr(0, slash));
  const std::string_view prefixText =
      slash == std::string_view::npos ? std::string_view{} : text.substr(slash + 1);
  unsigned prefix = 0;
  const auto [end, status] =
      std::from_chars(prefixText.data(), prefixText.data() + prefixText.size(), prefix);
  if (!address || prefixText.empty() || status != std::errc{} ||
      end != prefixText.data() + prefixText.size()) {
    error = "\"" + std::string(text) + "\" is not a network such as 198.18.1.0/24";
    return false;
  }
  if (prefix < 1 || prefix > 30) {
    error = "network \"" + std::string(text) + "\": the prefix length must be 1 to 30";
    return false;
  }
  Ipv4Network parsed{0, prefix};
  parsed.network = *address & parsed.mask();
  if (parsed.network != *address) {
    error = "network \"" + std::string(text) + "\" has host bits set; did you mean " +
            formatIpv4(parsed.network) + "/" + std::to_string(prefix) + "?";
    return false;
  }
  network = parsed;
  return true;
}
