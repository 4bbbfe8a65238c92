/*
 * Produces the login digest by joining the user name, password and challenge text end to end and
 * hashing those bytes with platform::md5.
 */
#include "protocol/LoginDigest.h"

#include <cstring>
#include <vector>

#include "platform/Md5.h"

std::string challengeText(std::uint32_t challenge) {
  return std::to_string(static_cast<std::int32_t>(challenge));
}

int makeDigest(const char* userName, const char* password, const char* challenge,
               std::array<std::uint8_t, 16>* result) {
  if (userName == nullptr || password == nullptr || challenge == nullptr || result == nullptr) {
    return -1;
  }
  // Only the bytes before each terminating zero go in, so "ab" + "c" and "a" + "bc" hash alike.
  std::vector<std::uint8_t> input;
  for (const char* part : {userName, password, challenge}) {
    input.insert(input.end(), part, part + std::strlen(part));
  }
  *result = platform::md5(input);
  return 0;
}
