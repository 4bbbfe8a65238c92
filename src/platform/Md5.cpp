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

}  // namespace platform
