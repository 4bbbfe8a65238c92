/*
 * Checks the byte scrambler and the decimal text form its bytes are stored in. Without a data
 * argument, the source is XORed with the 32-byte key, and only as many output bytes are written as
 * the source has. With data, output byte j is the data XOR the key XOR the mixing text; the mixing
 * text stops at its own length, and past the data the result is zero up to 32 bytes. Running
 * either mode again with the same key and mixing text gives the input back, and each byte is
 * written as three decimal digits.
 */
#include "access/Scrambler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The key starts zeroed and the text is copied over it, so a shorter text would leave zero bytes
// at the end of the key.
ScramblingKey testKey() {
  const std::string text = "k3Y!of-the#installation_0123456Z";  // 32 printable characters
  ScramblingKey key{};
  std::copy(text.begin(), text.end(), key.begin());
  return key;
}

std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(ScramblerTest, ModeAXorsWithTheKeyAndTouchesNothingBeyondTheSource) {
  const ScramblingKey key = testKey();
  // 0xEE fills the output, so any byte written past the four source bytes would show up.
  std::vector<std::uint8_t> output(40, 0xEE);
  scramble(key, bytes("abcd"), output);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(output[i], key[i] ^ "abcd"[i]) << i;
  for (std::size_t i = 4; i < output.size(); ++i) EXPECT_EQ(output[i], 0xEE) << i;

  std::vector<std::uint8_t> back(4);
  scramble(key, std::span(output).first(4), back);
  EXPECT_EQ(back, bytes("abcd"));
}

TEST(ScramblerTest, ACharacterEqualToTheKeyCharacterScramblesToAZeroByte) {
  const ScramblingKey key = testKey();
  std::vector<std::uint8_t> password = bytes("wxyz");
  password[2] = key[2];
  std::vector<std::uint8_t> output(4, 0xEE);
  scramble(key, password, output);
  EXPECT_EQ(output[2], 0);
  std::vector<std::uint8_t> back(4);
  scramble(key, output, back);
  EXPECT_EQ(back, password);
}

TEST(ScramblerTest, ModeBMixesTheTextIntoTheKeyOnlyAsFarAsItReaches) {
  const ScramblingKey key = testKey();
  const std::vector<std::uint8_t> mixing = bytes("pass");
  const std::vector<std::uint8_t> data = bytes("0123456789");
  std::vector<std::uint8_t> output(40, 0xEE);
  scramble(key, mixing, output, data);
  for (std::size_t j = 0; j < 4; ++j) EXPECT_EQ(output[j], data[j] ^ key[j] ^ mixing[j]) << j;
  for (std::size_t j = 4; j < 10; ++j) EXPECT_EQ(output[j], data[j] ^ key[j]) << j;
  // Past the 10 data bytes, the result is zero up to byte 31.
  for (std::size_t j = 10; j < 32; ++j) EXPECT_EQ(output[j], 0) << j;
  for (std::size_t j = 32; j < 40; ++j) EXPECT_EQ(output[j], 0xEE) << j;  // beyond the 32 bytes of the result

  std::vector<std::uint8_t> back(40, 0);
  scramble(key, mixing, back, std::span(output).first(10));
  EXPECT_EQ(std::vector<std::uint8_t>(back.begin(), back.begin() + 10), data);

  std::vector<std::uint8_t> otherMixing(40, 0);
  scramble(key, bytes("word"), otherMixing, std::span(output).first(10));
  // A different mixing text of the same length does not restore the data.
  EXPECT_NE(std::vector<std::uint8_t>(otherMixing.begin(), otherMixing.begin() + 10), data);
}

TEST(ScramblerTest, DecimalTripletsRoundTrip) {
  const std::vector<std::uint8_t> values = {7, 128, 255};
  EXPECT_EQ(encodeDecimalTriplets(values), "007128255");
  EXPECT_EQ(decodeDecimalTriplets("007128255"), values);
  EXPECT_EQ(encodeDecimalTriplets({}), "");
  EXPECT_EQ(decodeDecimalTriplets(""), std::vector<std::uint8_t>{});
  const std::vector<std::uint8_t> all32(32, 0);
  EXPECT_EQ(decodeDecimalTriplets(encodeDecimalTriplets(all32)), all32);
}

TEST(ScramblerTest, MalformedTripletTextIsRefused) {
  // Each text is refused: a length not a multiple of three, a non-digit, a sign, a value over 255,
  // a leading space, and 99 zeros. The 99 zeros split evenly into 33 triplets, while 32 zero
  // triplets decode above.
  for (const std::string& text : std::vector<std::string>{"00", "0071", "00a", "-01", "256", " 07", std::string(99, '0')}) {
    EXPECT_FALSE(decodeDecimalTriplets(text).has_value()) << text;
  }
}

}  // namespace
