/*
 * Computes and checks the login digest that LoginCheck.h describes, using OpenSSL's one-shot
 * EVP_Digest with MD5.
 */
#include "LoginCheck.h"

#include <openssl/evp.h>

#include <algorithm>

#include "SimDevice.h"

std::string LoginCheck::challengeText(std::uint32_t challenge) {
  // Reading the value as signed gives the negative texts listed in the header for challenges of
  // 2^31 and above.
  return std::to_string(static_cast<std::int32_t>(challenge));
}

LoginCheck::Digest LoginCheck::expectedDigest(const std::string& userName,
                                              const std::string& password,
                                              std::uint32_t challenge) {
  const std::string input = userName + password + challengeText(challenge);
  Digest digest{};
  unsigned int size = 0;
  EVP_Digest(input.data(), input.size(), digest.data(), &size, EVP_md5(), nullptr);
  return digest;
}

bool LoginCheck::accepts(std::span<const std::uint8_t> digest, const std::string& password,
                         std::uint32_t challenge) {
  const Digest expected = expectedDigest(deviceLoginUserName, password, challenge);
  // The length is compared first, so a digest that is too short or too long is refused without
  // reading past either array.
  return digest.size() == expected.size() && std::equal(digest.begin(), digest.end(), expected.begin());
}
