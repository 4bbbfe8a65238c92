#pragma once

// MAC text -> the password of the last successful login to that device.
// Written by the channels' threads, emptied by the credential dialog.

#include <map>
#include <mutex>
#include <optional>
#include <string>

class LastGoodPasswords {
 public:
  std::optional<std::string> find(const std::string& macText) const;
  void store(const std::string& macText, const std::string& password);
  void erase(const std::string& macText);
  void clear();
  std::size_t size() const;

 private:
  mutable std::mutex lock_;
  std::map<std::string, std::string> passwords_;
};
