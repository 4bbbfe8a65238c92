#pragma once

// The login proof: MD5 over the user name, the password and the device's
// challenge written as a signed decimal number, with no separators.

#include <array>
#include <cstdint>
#include <string>

// The challenge taken as a signed 32-bit integer, in decimal: 4294967295
// gives "-1", 2147483648 gives "-2147483648".
std::string challengeText(std::uint32_t challenge);

// 0 with the digest in `result`; -1, leaving `result` untouched, when any
// input is missing.
int makeDigest(const char* userName, const char* password, const char* challenge,
               std::array<std::uint8_t, 16>* result);
