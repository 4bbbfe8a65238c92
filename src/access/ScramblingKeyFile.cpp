/*
 * Loads the installation's 32-byte scrambling key from the program folder, or generates and stores
 * one when no file is there. loadOrCreate picks load or create by whether the path exists. Both
 * fill key_ only on success, so key() holds the zero key until a call succeeds.
 */
#include "access/ScramblingKeyFile.h"

#include <algorithm>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/FileStart.h"
#include "platform/RandomBytes.h"

namespace {

// Generated keys use '!'..'~': printable and free of blanks that an editor
// might trim.
constexpr std::uint8_t kFirstGenerated = '!';
constexpr std::uint8_t kGeneratedRange = '~' - '!' + 1;  // 94

}  // namespace

ScramblingKeyFile::ScramblingKeyFile(std::filesystem::path programFolder)
    : path_(std::move(programFolder) / kFileName) {}

bool ScramblingKeyFile::exists() const {
  std::error_code code;
  // Any status but not found, including a dangling link or a failed query, counts as present, so
  // loadOrCreate tries to read that file rather than writing a new key over it.
  return std::filesystem::symlink_status(path_, code).type() != std::filesystem::file_type::not_found;
}

platform::Result ScramblingKeyFile::loadOrCreate() { return exists() ? load() : create(); }

bool ScramblingKeyFile::isValidKeyText(const std::string& text) {
  return text.size() == kScrambleKeyLength &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

platform::Result ScramblingKeyFile::load() {
  // One byte more than a key, so that a longer file is seen as damaged.
  const auto bytes = platform::readFileStart(path_, kScrambleKeyLength + 1);
  if (!bytes) {
    return platform::Result::failure("The scrambling key " + path_.string() + " cannot be read.");
  }
  // A 33-byte file gives 33 characters here and is refused as damaged, as is a file shorter than
  // 32 bytes.
  const std::string text(bytes->begin(), bytes->end());
  if (!isValidKeyText(text)) {
    return platform::Result::failure("The scrambling key " + path_.string() +
             " is damaged (it must hold exactly 32 printable characters). The stored passwords cannot be read "
             "without it; restore the file from a backup.");
  }
  // key_ is set only after the text is valid, so a failed load leaves the previous key in place.
  std::copy(bytes->begin(), bytes->end(), key_.begin());
  return platform::Result::success();
}

platform::Result ScramblingKeyFile::create() {
  ScramblingKey key{};
  std::size_t filled = 0;
  // One round of 64 random bytes may yield fewer than 32 accepted characters, so another round is
  // drawn until the key is full.
  while (filled < key.size()) {
    std::array<std::uint8_t, 64> random{};
    if (!platform::fillRandomBytes(random)) {
      return platform::Result::failure("No random bytes for a new scrambling key.");
    }
    // Rejection keeps every character equally likely: 188 is 2 * 94.
    for (std::uint8_t byte : random) {
      // Bytes 0 to 187 are kept and 188 to 255 dropped, and the rest of a round is skipped once 32
      // are filled; byte 130 gives 130 % 94 = 36, and '!' + 36 is 'E'.
      if (byte >= 2 * kGeneratedRange || filled == key.size()) continue;
      key[filled++] = static_cast<std::uint8_t>(kFirstGenerated + byte % kGeneratedRange);
    }
  }
  if (const platform::Result stored =
          platform::replaceFileContents(path_, std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
      !stored) {
    return platform::Result::failure("The scrambling key cannot be stored: " + stored.reason());
  }
  // The key is taken only after the file has been written, so a failed write leaves key_
  // unchanged.
  key_ = key;
  return platform::Result::success();
}
