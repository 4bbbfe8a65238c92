// `ziv-cli search --ip` and `--range`: the search windows' checks refuse an
// invalid command line (exit status 2) before the program starts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CliOptions.h"

namespace {

// --ip fills address and leaves the range empty. --range fills both ends and leaves address empty.
// Either one makes directed() true; neither leaves it false.
TEST(CliDirectedSearchOptionsTest, TakesOneAddressOrARange) {
  const auto address = parseCommandLine({"search", "--ip", "198.18.1.4"});
  ASSERT_EQ(address.error, "");
  EXPECT_EQ(address.search.address, "198.18.1.4");
  EXPECT_FALSE(address.search.rangeStart.has_value());
  EXPECT_TRUE(address.search.directed());

  // These ends differ in the third part yet are accepted, so the class C refusal below does not
  // demand the same third part.
  const auto range = parseCommandLine({"search", "--range=192.168.1.200-192.168.2.5", "--format", "json"});
  ASSERT_EQ(range.error, "");
  EXPECT_EQ(range.search.rangeStart, "192.168.1.200");
  EXPECT_EQ(range.search.rangeEnd, "192.168.2.5");
  EXPECT_FALSE(range.search.address.has_value());
  EXPECT_TRUE(range.search.directed());

  EXPECT_FALSE(parseCommandLine({"search"}).search.directed());
}

// Each message is the search window's own text after a "--OPTION VALUE: " prefix. An all-zero --ip
// reads as no address at all. A start ending in .0 or an end in .255 is invalid, and the message
// names which side. A start above the end is "incorrect". A value that does not split into exactly
// two parts at '-' is refused before any address is checked.
TEST(CliDirectedSearchOptionsTest, RefusesWithTheSearchWindowsMessages) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"search", "--ip", "0.0.0.0"}, "--ip 0.0.0.0: Please enter an IP address."},
      {{"search", "--ip", "198.18.1"}, "--ip 198.18.1: IP is invalid."},
      {{"search", "--range", "10.0.0.1-10.1.0.1"}, "--range 10.0.0.1-10.1.0.1: IP Range is not in class C."},
      {{"search", "--range", "192.168.127.200-192.168.127.100"},
       "--range 192.168.127.200-192.168.127.100: IP range is incorrect."},
      {{"search", "--range", "192.168.127.0-192.168.127.9"},
       "--range 192.168.127.0-192.168.127.9: IP is invalid. (the start address)"},
      {{"search", "--range", "192.168.127.1-192.168.127.255"},
       "--range 192.168.127.1-192.168.127.255: IP is invalid. (the end address)"},
      {{"search", "--range", "0.0.0.0-192.168.127.9"}, "--range 0.0.0.0-192.168.127.9: IP is invalid."},
      {{"search", "--range", "198.18.1.1"},
       "--range takes two dotted IPv4 addresses joined by '-', not '198.18.1.1'"},
      {{"search", "--range", "198.18.1.1-198.18.1.2-198.18.1.3"},
       "--range takes two dotted IPv4 addresses joined by '-', not '198.18.1.1-198.18.1.2-198.18.1.3'"},
      {{"search", "--ip"}, "--ip needs a value"},
      {{"search", "--ip", "198.18.1.4", "--range", "198.18.1.1-198.18.1.9"},
       "--ip and --range exclude each other: one directed search at a time"},
  };
  // Compared in full. The streamed last argument tells which case failed.
  for (const Case& c : cases) {
    EXPECT_EQ(parseCommandLine(c.args).error, c.error) << c.args.back();
  }
}

}  // namespace
