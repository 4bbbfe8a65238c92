// The text of the record of host entries: what a crashed run leaves for the
// next start to remove must read back exactly, and nothing else may.

#include "platform/HostEntryRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::InstalledHostEntry;

namespace {

std::vector<InstalledHostEntry> sample() {
  return {
      {InstalledHostEntry::Kind::route, 4026531840u, 3, "eth0", "198.18.9.50", "198.18.9.1", {}},
      {InstalledHostEntry::Kind::arp, 4026531840u, 3, "eth0", "198.18.9.50", {}, {0x00, 0x90, 0xE8, 0, 0, 0x2A}},
      {InstalledHostEntry::Kind::route, 4026532301u, 12, "veth-a.7", "10.0.0.7", "10.0.0.1", {}},
  };
}

TEST(HostEntryRecordFileTest, EntriesReadBackAsWritten) {
  const std::string text = platform::formatHostEntries(sample());
  EXPECT_NE(text.find("route 4026531840 3 eth0 198.18.9.50 198.18.9.1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("arp 4026531840 3 eth0 198.18.9.50 00-90-E8-00-00-2A\n"), std::string::npos) << text;
  EXPECT_EQ(platform::parseHostEntries(text), sample());
  EXPECT_EQ(platform::parseHostEntries(platform::formatHostEntries({})), std::vector<InstalledHostEntry>{});
}

TEST(HostEntryRecordFileTest, LinesThatDoNotReadExactlyAreIgnored) {
  const char* const badLines[] = {
      "route 4026531840 3 eth0 198.18.9.50",                       // a field short
      "route 4026531840 3 eth0 198.18.9.50 198.18.9.1 extra",      // a field over
      "route  4026531840 3 eth0 198.18.9.50 198.18.9.1",           // two blanks
      "link 4026531840 3 eth0 198.18.9.50 198.18.9.1",             // unknown kind
      "route x 3 eth0 198.18.9.50 198.18.9.1",                     // namespace not a number
      "route 4026531840 0 eth0 198.18.9.50 198.18.9.1",            // no interface 0
      "route 4026531840 -3 eth0 198.18.9.50 198.18.9.1",
      "route 4026531840 3 eth/0 198.18.9.50 198.18.9.1",           // no such interface name
      "route 4026531840 3 averyveryverylongname 198.18.9.50 198.18.9.1",
      "route 4026531840 3 eth0 198.18.9 198.18.9.1",               // short address form
      "route 4026531840 3 eth0 198.18.9.50 00-90-E8-00-00-2A",     // a MAC where the source goes
      "arp 4026531840 3 eth0 198.18.9.50 198.18.9.1",              // a source where the MAC goes
      "arp 4026531840 3 eth0 198.18.9.50 00:90:e8:00:00:2a",
      "arp 4026531840 3 eth0 198.18.9.50 00-90-E8-00-00-2A\r",
  };
  for (const char* line : badLines) {
    EXPECT_TRUE(platform::parseHostEntries(std::string(line) + "\n").empty()) << line;
  }
  // A good line among bad ones, and a last line without its line break.
  const std::string mixed = "garbage\nroute 1 3 eth0 198.18.9.50 198.18.9.1\n#arp 1 3 eth0 1.2.3.4 00-90-E8-00-00-2A\n"
                            "arp 1 3 eth0 198.18.9.50 00-90-E8-00-00-2A";
  EXPECT_EQ(platform::parseHostEntries(mixed).size(), 2u);
}

// What a run appends as it goes: each entry made, and later its removal.
TEST(HostEntryRecordFileTest, RemovedLinesTakeBackTheEntryTheyName) {
  const std::vector<InstalledHostEntry> entries = sample();
  std::string text = platform::formatHostEntries({});
  for (const InstalledHostEntry& entry : entries) text += platform::formatHostEntry(entry) + "\n";
  text += "removed " + platform::formatHostEntry(entries[1]) + "\n";  // the ARP entry went
  text += "removed route 4026531840 3 eth0 198.18.9.99 198.18.9.1\n";  // never made: no effect
  text += "removed " + platform::formatHostEntry(entries[0]) + "\n";
  text += platform::formatHostEntry(entries[0]) + "\n";  // made again later
  text += "removed " + platform::formatHostEntry(entries[2]).substr(0, 20);  // torn by a crash
  EXPECT_EQ(platform::parseHostEntries(text), (std::vector<InstalledHostEntry>{entries[2], entries[0]}));
}

}  // namespace
