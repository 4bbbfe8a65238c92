#pragma once

// What the device table's login column holds instead of a device password:
// the password scrambled under the installation's key and the utility
// password (the form custom.dat uses), as triplet text. The database file
// can be copied around more easily than the program folder's password
// files, so it must never carry a password a reader could use as it stands.

#include <optional>
#include <string>

#include "access/Scrambler.h"

class LoginColumnProtection {
 public:
  LoginColumnProtection(const ScramblingKey& key, std::string utilityPassword)
      : key_(key), utilityPassword_(std::move(utilityPassword)) {}

  // "" for a password that cannot be scrambled (longer than 32 bytes): the
  // column then holds nothing rather than the clear text.
  std::string protect(const std::string& password) const;
  // The clear password again; none when the text was not written under
  // this key and utility password's rules.
  std::optional<std::string> recover(const std::string& stored) const;

 private:
  ScramblingKey key_;
  std::string utilityPassword_;
};
