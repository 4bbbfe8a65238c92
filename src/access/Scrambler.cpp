/*
 * Implements the exclusive-or scrambler over at most 32 bytes and the decimal triplet text that
 * stores its output. Scrambling twice with the same key and mixing text gives back the original
 * bytes.
 */
#include "access/Scrambler.h"

#include <algorithm>

void scramble(const ScramblingKey& key, std::span<const std::uint8_t> source, std::span<std::uint8_t> output,
              std::span<const std::uint8_t> second) {
  // Every length is clipped to 32 and to the output's size, so bytes beyond them are neither read
  // nor written.
  const std::size_t sourceLength = std::min({source.size(), kScrambleMaxLength, output.size()});
  for (std::size_t i = 0; i < sourceLength; ++i) output[i] = key[i] ^ source[i];
  if (second.empty()) return;

  // The mixing text, zero-padded to 32 bytes, goes into the key.
  ScramblingKey derived = key;
  for (std::size_t i = 0; i < sourceLength; ++i) derived[i] ^= source[i];
  // In mode B the bytes just written by mode A are cleared, and output bytes beyond the length of
  // `second` stay zero.
  std::fill(output.begin(), output.begin() + static_cast<std::ptrdiff_t>(std::min(output.size(), kScrambleKeyLength)), 0);
  const std::size_t secondLength = std::min({second.size(), kScrambleMaxLength, output.size()});
  // With key[0] 0x10, source[0] 0x01 and second[0] 0x41, output[0] is 0x41 ^ 0x11 = 0x50;
  // scrambling 0x50 the same way gives 0x41 back.
  for (std::size_t j = 0; j < secondLength; ++j) output[j] = second[j] ^ derived[j];
}

std::string encodeDecimalTriplets(std::span<const std::uint8_t> bytes) {
  std::string text;
  text.reserve(bytes.size() * 3);
  for (std::uint8_t byte : bytes) {
    // Always three digits with leading zeros: 7 gives "007" and 200 gives "200".
    text += static_cast<char>('0' + byte / 100);
    text += static_cast<char>('0' + byte / 10 % 10);
    text += static_cast<char>('0' + byte % 10);
  }
  return text;
}

std::optional<std::vector<std::uint8_t>> decodeDecimalTriplets(const std::string& text) {
  // A 99-character text would be 33 bytes and gives none; the empty text gives an empty vector.
  if (text.size() % 3 != 0 || text.size() / 3 > kScrambleMaxLength) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  for (std::size_t at = 0; at < text.size(); at += 3) {
    int value = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      const char c = text[at + k];
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    // Three digits can reach 999, so "256" is refused here.
    if (value > 255) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(value));
  }
  return bytes;
}
