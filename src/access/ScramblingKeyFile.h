#pragma once

// The installation's scrambling key: 32 printable ASCII characters generated
// once from the kernel's random source into the program folder, readable
// only by the owner, and the same on every later run. key.dat and custom.dat
// can be read only under the key they were written with, so a damaged key
// file is refused, never silently replaced.

#include <filesystem>
#include <string>

#include "access/Scrambler.h"
#include "platform/Result.h"

class ScramblingKeyFile {
 public:
  static constexpr const char* kFileName = "scramble.key";

  explicit ScramblingKeyFile(std::filesystem::path programFolder);

  // Reads the key; when the file does not exist, generates and stores a new
  // one first. A failure when the file cannot be read, is damaged (not
  // exactly 32 printable characters) or cannot be written.
  platform::Result loadOrCreate();

  bool exists() const;
  const ScramblingKey& key() const { return key_; }
  const std::filesystem::path& path() const { return path_; }

  // A key is exactly 32 characters from ' ' to '~'.
  static bool isValidKeyText(const std::string& text);

 private:
  platform::Result load();
  platform::Result create();

  std::filesystem::path path_;
  ScramblingKey key_{};
};
