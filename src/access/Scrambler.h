#pragma once

// The reversible scrambler of the stored passwords: exclusive-or with the
// installation's 32-byte scrambling key, optionally after mixing a second
// text (the utility password) into the key. The same call scrambles and
// unscrambles. No state, nothing allocated, cannot fail.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

constexpr std::size_t kScrambleKeyLength = 32;
constexpr std::size_t kScrambleMaxLength = 32;
using ScramblingKey = std::array<std::uint8_t, kScrambleKeyLength>;

// Mode A (second empty): output[i] = key[i] ^ source[i] for i < source.size().
// Mode B (second not empty): source is the mixing text; the first 32 output
// bytes are zeroed, then output[j] = second[j] ^ key[j] ^ source[j] (the
// mixing text zero-padded to 32 bytes). Lengths are at most 32; `output`
// holds at least 32 bytes in mode B and source.size() in mode A.
void scramble(const ScramblingKey& key, std::span<const std::uint8_t> source, std::span<std::uint8_t> output,
              std::span<const std::uint8_t> second = {});

// Three decimal digits per byte, "000".."255", no separators.
std::string encodeDecimalTriplets(std::span<const std::uint8_t> bytes);

// The bytes of a triplet text; none when the text is malformed: a length
// that is not a multiple of three, a character that is not a digit, a
// triplet above 255, or more than 32 bytes. The empty text gives no bytes.
std::optional<std::vector<std::uint8_t>> decodeDecimalTriplets(const std::string& text);
