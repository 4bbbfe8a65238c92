/*
 * Computes MD5 through OpenSSL's one-shot EVP call and renders the 16-byte digest as 32 lower-case
 * hex digits; the string overload passes the text's own bytes unchanged.
 */
#include "platform/Md5.h"

#include <openssl/evp.h>

#include <memory>

namespace platform {

Md5Digest md5(std::span<const std::uint8_t> bytes) {
  Md5Digest digest{};
  unsigned int length = 0;
  // EVP_Digest runs the one-shot init/update/final over its own context.
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_md5(), nullptr);
  return digest;
}

std::string md5Hex(std::span<const std::uint8_t> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : md5(bytes)) {
    // High nibble first: the byte 0xA5 gives "a5".
    text += digits[byte >> 4];
    text += digits[byte & 0x0F];
  }
  return text;
}

std::string md5Hex(std::string_view text) {
  return md5Hex(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace platform
