// The requests to the privileged helper are read strictly: its caller is
// not trusted, so anything but the exact form of a request is no request.

#include "platform/NetAdminProtocol.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Ipv4Text.h"

namespace {

using namespace platform::netadmin;

// Each verb is built with only the fields it carries, then formatted and parsed back. Equality
// with the built request shows that formatRequest and parseRequest agree for every verb listed
// here.
TEST(NetAdminProtocol, RequestsAndRepliesReadBackAsWritten) {
  Request route = makeRequest(Verb::route);
  route.address = *platform::parseIpv4("10.7.0.9");
  route.interfaceIndex = 4;
  Request neighbour = makeRequest(Verb::neighbour);
  neighbour.address = *platform::parseIpv4("198.18.9.50");
  neighbour.interfaceIndex = 2;
  neighbour.hardwareAddress = {0x00, 0x90, 0xE8, 0x01, 0x02, 0x03};
  Request allow = makeRequest(Verb::allow);
  allow.allowed = {*platform::parseIpv4Network("8.8.8.0/24"), *platform::parseIpv4Network("1.1.1.1")};
  Request logPort = makeRequest(Verb::logPort);
  logPort.interfaceIndex = 7;
  Request remove = makeRequest(Verb::remove);
  remove.address = *platform::parseIpv4("10.7.0.9");
  // The list includes an allow request with no networks at all, so an empty allow list must also
  // survive the round trip.
  for (const Request& request : {makeRequest(Verb::hello), makeRequest(Verb::removeAll), makeRequest(Verb::allow),
                                 route, neighbour, allow, logPort, remove}) {
    const std::string text = formatRequest(request);
    EXPECT_EQ(parseRequest(text), request) << text;
  }
  // Pins the exact wire form. It is the version tag, the verb, the dotted address, the decimal
  // interface index, and the hardware address as upper-case hex pairs joined by hyphens.
  EXPECT_EQ(formatRequest(neighbour), "ZIVNA/1 neighbour 198.18.9.50 2 00-90-E8-01-02-03");
  // A default-constructed Reply is in the list too, so the empty reply also formats to text that
  // parses back equal.
  for (const Reply& reply : {okReply(), okReply(12), refusedReply(platform::HostEntryRefusal::otherRoute),
                             failedReply(1), Reply{}}) {
    EXPECT_EQ(parseReply(formatReply(reply)), reply) << formatReply(reply);
  }
}

TEST(NetAdminProtocol, AnythingButTheExactFormIsNoRequest) {
  // Each entry differs from a valid request in one detail. The details are the tag's case, spacing
  // or a trailing newline, an extra word, an unknown verb, an interface index of zero, with a
  // leading zero, negative or above 32 bits, a short or zero-padded address, a short or
  // colon-separated hardware address, host bits below the prefix, or a prefix over 32.
  const char* const refused[] = {
      "",
      "ZIVNA/1",
      "ZIVNA/2 hello",                          // another version
      "zivna/1 hello",
      "ZIVNA/1 hello ",                         // trailing blank
      "ZIVNA/1  hello",
      "ZIVNA/1 hello\n",
      "ZIVNA/1 hello extra",
      "ZIVNA/1 shell rm",
      "ZIVNA/1 route 10.7.0.9",                 // no interface
      "ZIVNA/1 route 10.7.0.9 0",               // no such interface
      "ZIVNA/1 route 10.7.0.9 04",
      "ZIVNA/1 route 10.7.0.9 -1",
      "ZIVNA/1 route 10.7.0.9 4294967296",
      "ZIVNA/1 route 10.7 4",                   // short form
      "ZIVNA/1 route 10.7.0.09 4",
      "ZIVNA/1 route 10.7.0.9 4 5",
      "ZIVNA/1 neighbour 10.7.0.9 4",
      "ZIVNA/1 neighbour 10.7.0.9 4 00-90-E8-01-02",
      "ZIVNA/1 neighbour 10.7.0.9 4 00:90:e8:01:02:03",
      "ZIVNA/1 allow 8.8.8.1/24",               // host bits set
      "ZIVNA/1 allow 8.8.8.8",
      "ZIVNA/1 allow 8.8.8.0/33",
      "ZIVNA/1 log-port eth0",
      "ZIVNA/1 remove",
      "ZIVNA/1 remove-all now",
  };
  for (const char* text : refused) EXPECT_FALSE(parseRequest(text)) << "'" << text << "'";
  // The blanks alone make this text longer than kMaxMessage. It must not parse as a request.
  EXPECT_FALSE(parseRequest("ZIVNA/1 allow" + std::string(kMaxMessage, ' ')));
  std::string many = "ZIVNA/1 allow";
  // The loop runs kMaxAllowedNetworks + 1 times, which is one network past the cap. This text must
  // be refused even though each network in it is well formed.
  for (std::size_t n = 0; n <= kMaxAllowedNetworks; ++n) many += " 10.0.0.0/8";
  EXPECT_FALSE(parseRequest(many));
}

}  // namespace
