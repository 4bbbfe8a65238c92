// The one dotted-IPv4 parser every layer uses: what it accepts must mean
// exactly one address, since replies from the LAN and stored files feed it.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/Ipv4Text.h"

namespace {

using platform::LeadingZeros;
using platform::parseIpv4;

TEST(Ipv4Text, ParsesOnlyFourDecimalPartsFrom0To255) {
  struct Case {
    std::string text;
    std::optional<std::uint32_t> strict;
    std::optional<std::uint32_t> lenient;  // leading zeros read as decimal
  };
  const Case cases[] = {
      {"0.0.0.0", 0u, 0u},
      {"198.18.1.200", 0xC61201C8u, 0xC61201C8u},
      {"255.255.255.255", 0xFFFFFFFFu, 0xFFFFFFFFu},
      {"010.001.002.003", std::nullopt, 0x0A010203u},  // never octal
      {"0010.1.2.3", std::nullopt, std::nullopt},
      {"256.1.1.1", std::nullopt, std::nullopt},
      {"10.1", std::nullopt, std::nullopt},  // inet_aton's short form is another address
      {"10.0.0", std::nullopt, std::nullopt},
      {"1.2.3.4.5", std::nullopt, std::nullopt},
      {"1.2.3.", std::nullopt, std::nullopt},
      {".1.2.3", std::nullopt, std::nullopt},
      {"1..2.3", std::nullopt, std::nullopt},
      {" 1.2.3.4", std::nullopt, std::nullopt},
      {"1.2.3.4 ", std::nullopt, std::nullopt},
      {"+1.2.3.4", std::nullopt, std::nullopt},
      {"1.2.3.-4", std::nullopt, std::nullopt},
      {"0x1.2.3.4", std::nullopt, std::nullopt},
      {std::string("1.2.3.4\0", 8), std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseIpv4(c.text), c.strict) << c.text;
    EXPECT_EQ(parseIpv4(c.text, LeadingZeros::readAsDecimal), c.lenient) << c.text;
  }
}

TEST(Ipv4Text, FormatsWhatItParses) {
  for (const char* text : {"0.0.0.0", "198.18.0.1", "255.255.255.255", "10.200.3.45"}) {
    EXPECT_EQ(platform::formatIpv4(*parseIpv4(text)), text);
  }
}

}  // namespace
