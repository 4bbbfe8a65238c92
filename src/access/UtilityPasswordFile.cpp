/*
 * Reads, checks and writes the scrambled utility password in the program folder's key file. Every
 * read goes through readFileStart, capped at the scramble limit. The same scramble under key_
 * builds both the bytes matches compares and the bytes write stores.
 */
#include "access/UtilityPasswordFile.h"

#include <system_error>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/FileStart.h"

namespace {

// A byte view over the string's own characters, with no copy; it is valid only as long as `text`
// is.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

UtilityPasswordFile::UtilityPasswordFile(std::filesystem::path programFolder, const ScramblingKey& key)
    : path_(std::move(programFolder) / kFileName), key_(key) {}

UtilityPasswordFile::State UtilityPasswordFile::state() const {
  std::error_code code;
  // An error while asking whether the file exists gives unreadable rather than absent.
  if (!std::filesystem::exists(path_, code)) return code ? State::unreadable : State::absent;
  const auto bytes = platform::readFileStart(path_, kScrambleMaxLength);
  if (!bytes) return State::unreadable;
  // A file of 1 to 3 bytes counts as absent, as if no password had been set.
  return bytes->size() < kMinimumLength ? State::absent : State::present;
}

bool UtilityPasswordFile::readable() const {
  const auto bytes = platform::readFileStart(path_, kScrambleMaxLength);
  return bytes && !bytes->empty();
}

bool UtilityPasswordFile::matches(std::string_view password) const {
  const auto stored = platform::readFileStart(path_, kScrambleMaxLength);
  // Lengths are compared before scrambling, so a 7-character password against 8 stored bytes is
  // false at once; an empty or unreadable file is false too.
  if (!stored || stored->empty() || stored->size() != password.size()) return false;
  std::vector<std::uint8_t> scrambled(password.size());
  scramble(key_, bytesOf(password), scrambled);
  return scrambled == *stored;
}

std::optional<std::string> UtilityPasswordFile::contentFor(std::string_view password) const {
  // A password over the scramble limit gives no content, and write turns that into a failure
  // before the file is touched.
  if (password.size() > kScrambleMaxLength) return std::nullopt;
  std::vector<std::uint8_t> scrambled(password.size());
  scramble(key_, bytesOf(password), scrambled);
  return std::string(scrambled.begin(), scrambled.end());
}

platform::Result UtilityPasswordFile::write(std::string_view password) {
  const std::optional<std::string> content = contentFor(password);
  if (!content) return platform::Result::failure("A password has at most 32 characters.");
  return platform::replaceFileContents(path_, *content);
}
