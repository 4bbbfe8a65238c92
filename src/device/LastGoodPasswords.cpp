/*
 * A lock-guarded map from MAC text to the last accepted password. Each call holds the lock for its
 * own step only.
 */
#include "device/LastGoodPasswords.h"

std::optional<std::string> LastGoodPasswords::find(const std::string& macText) const {
  std::lock_guard guard(lock_);
  const auto found = passwords_.find(macText);
  if (found == passwords_.end()) return std::nullopt;
  return found->second;
}

void LastGoodPasswords::store(const std::string& macText, const std::string& password) {
  std::lock_guard guard(lock_);
  // A later good login to the same MAC replaces the earlier password.
  passwords_[macText] = password;
}

void LastGoodPasswords::erase(const std::string& macText) {
  std::lock_guard guard(lock_);
  passwords_.erase(macText);
}

void LastGoodPasswords::clear() {
  std::lock_guard guard(lock_);
  passwords_.clear();
}

std::size_t LastGoodPasswords::size() const {
  std::lock_guard guard(lock_);
  return passwords_.size();
}
