#pragma once

// key.dat: the utility password scrambled in mode A under the installation's
// key, n bytes for a password of n characters (4 to 32), with no header,
// length or terminator. Absent or shorter than 4 bytes means no password yet;
// a file that exists but cannot be read is not absent.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "access/Scrambler.h"
#include "platform/Result.h"

class UtilityPasswordFile {
 public:
  static constexpr const char* kFileName = "key.dat";
  static constexpr std::size_t kMinimumLength = 4;

  enum class State { absent, present, unreadable };

  UtilityPasswordFile(std::filesystem::path programFolder, const ScramblingKey& key);

  State state() const;
  bool passwordExists() const { return state() == State::present; }

  // True when `password` scrambles to exactly the stored bytes: same length,
  // same bytes (a correct prefix or one character more is wrong). False also
  // when the file cannot be read; readable() tells which.
  bool matches(std::string_view password) const;
  // The file can be opened and gives at least one byte.
  bool readable() const;

  // Replaces the file with the scrambled password (owner-only, through a
  // temporary file). A failure when it cannot be written or the password is
  // longer than 32 bytes; the old file then stays.
  platform::Result write(std::string_view password);

  // The bytes write() would store for `password`; none when it is longer
  // than 32 bytes.
  std::optional<std::string> contentFor(std::string_view password) const;

  const std::filesystem::path& path() const { return path_; }
  const ScramblingKey& key() const { return key_; }

 private:
  std::filesystem::path path_;
  ScramblingKey key_;
};
