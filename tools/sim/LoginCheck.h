#pragma once

// The device's side of the login: the challenge it hands out is answered with
// MD5 over user name, password and the challenge written as a signed 32-bit
// decimal number, all joined without separators.

#include <array>
#include <cstdint>
#include <span>
#include <string>

class LoginCheck {
 public:
  using Digest = std::array<std::uint8_t, 16>;

  // 0 -> "0", 2147483648 -> "-2147483648", 4294967295 -> "-1".
  static std::string challengeText(std::uint32_t challenge);

  static Digest expectedDigest(const std::string& userName, const std::string& password,
                               std::uint32_t challenge);

  // True when `digest` is exactly the 16 bytes expected for "admin", the
  // device's password and the challenge.
  static bool accepts(std::span<const std::uint8_t> digest, const std::string& password,
                      std::uint32_t challenge);
};
