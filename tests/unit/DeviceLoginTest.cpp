// The login digest and the shared login state.

#include <gtest/gtest.h>

#include <cstdio>

#include "device/KnownLabels.h"
#include "device/LastGoodPasswords.h"
#include "protocol/LoginDigest.h"

namespace {

// Builds the expected-value text for a digest: each of the 16 bytes becomes two lowercase hex
// digits, in array order, giving 32 characters; `pair` holds the two digits plus the terminator
// that snprintf writes.
std::string hex(const std::array<std::uint8_t, 16>& digest) {
  std::string text;
  char pair[3];
  for (std::uint8_t byte : digest) {
    std::snprintf(pair, sizeof pair, "%02x", byte);
    text += pair;
  }
  return text;
}

// Up to 2147483647 the text is the plain value; from 2147483648 on, the challenge is written as a
// signed 32-bit integer, so 2147483648 gives -2147483648 and 4294967295 gives -1.
TEST(LoginDigestTest, ChallengeIsWrittenAsASignedDecimal) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0, "0"}, {1, "1"}, {2147483647, "2147483647"}, {2147483648u, "-2147483648"}, {4294967295u, "-1"}};
  // Streaming the challenge into the failure message names the case that failed.
  for (const auto& [challenge, text] : cases) EXPECT_EQ(challengeText(challenge), text) << challenge;
}

// The first case takes the challenge through challengeText, so the hashed text ends in
// "-2147483648". The last case hashes three empty strings, so it must match the digest of empty
// input; that shows nothing is added between or around the parts.
TEST(LoginDigestTest, DigestIsMd5OverUserPasswordAndChallengeWithoutSeparators) {
  std::array<std::uint8_t, 16> digest{};
  ASSERT_EQ(makeDigest("admin", "kelp", challengeText(2147483648u).c_str(), &digest), 0);
  EXPECT_EQ(hex(digest), "0865a846ee50c356fda251cd4abe2de6");
  ASSERT_EQ(makeDigest("admin", "kelp", "0", &digest), 0);
  EXPECT_EQ(hex(digest), "26ca9da23088bb315cd1a7a83e1ff44c");
  ASSERT_EQ(makeDigest("", "", "", &digest), 0);
  EXPECT_EQ(hex(digest), "d41d8cd98f00b204e9800998ecf8427e");
}

// Any one null argument makes makeDigest return -1. The output starts filled with 0xAB, so a
// partial write, even of zeros, would show in the final comparison.
TEST(LoginDigestTest, MissingInputLeavesTheOutputUntouched) {
  std::array<std::uint8_t, 16> digest{};
  digest.fill(0xAB);
  const auto untouched = digest;
  EXPECT_EQ(makeDigest(nullptr, "kelp", "0", &digest), -1);
  EXPECT_EQ(makeDigest("admin", nullptr, "0", &digest), -1);
  EXPECT_EQ(makeDigest("admin", "kelp", nullptr, &digest), -1);
  EXPECT_EQ(makeDigest("admin", "kelp", "0", nullptr), -1);
  EXPECT_EQ(digest, untouched);
}

// A second store under one MAC replaces the first, so find returns "two". erase drops only that
// MAC, and clear then empties the rest, including the ...-02 entry, so size ends at 0.
TEST(LastGoodPasswordsTest, KeepsOnePasswordPerMacUntilErasedOrCleared) {
  LastGoodPasswords passwords;
  EXPECT_FALSE(passwords.find("00-1C-5A-00-00-01"));
  passwords.store("00-1C-5A-00-00-01", "one");
  passwords.store("00-1C-5A-00-00-01", "two");
  passwords.store("00-1C-5A-00-00-02", "other");
  EXPECT_EQ(passwords.find("00-1C-5A-00-00-01"), "two");
  passwords.erase("00-1C-5A-00-00-01");
  EXPECT_FALSE(passwords.find("00-1C-5A-00-00-01"));
  passwords.clear();
  EXPECT_EQ(passwords.size(), 0u);
}

// A width is the larger of label and value, kept at its maximum: "Channel" gives 7, and "Device
// name" keeps 17 after the narrower "AP-2". The two SSID labels count only the text before the
// newline plus 25 for the suffix, so 5 + 25 and 30 + 25. "Note" counts all 11 characters, the
// newline included.
TEST(KnownLabelsTest, KeepsTheWidestTextAndMeasuresMultiLineSsidsByTheirFirstLine) {
  KnownLabels labels;
  labels.note("Channel", "6");           // the label is wider than the value
  labels.note("Device name", "AP-1");
  labels.note("Device name", "Warehouse-North-7");
  labels.note("Device name", "AP-2");    // narrower: the width stays
  labels.note("SSID", "plant\noffice");  // "plant" + "   *Multiple SSID enabled"
  labels.note("Guest SSID name", "guest-network-with-a-long-name\nx");
  labels.note("Note", "line1\nline2");   // not an SSID label: the whole text counts
  // at throws for a label that copy lacks, which fails the test.
  const auto widths = labels.copy();
  EXPECT_EQ(widths.at("Channel"), 7);
  EXPECT_EQ(widths.at("Device name"), 17);
  EXPECT_EQ(widths.at("SSID"), 5 + 25);
  EXPECT_EQ(widths.at("Guest SSID name"), 30 + 25);
  EXPECT_EQ(widths.at("Note"), 11);
}

}  // namespace
