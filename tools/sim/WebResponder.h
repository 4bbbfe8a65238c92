#pragma once

// One device's web server, as the utility meets it: a nonce page, a login
// form checked against the login cookie (MD5 of password, nonce and the
// device's user name value, in lowercase hex), pages that send a visitor
// without the logged-in cookie to "/Login.asp", the configuration file, its
// upload, the import's confirmation, restart and logout. No sockets: the
// server hands each request in and writes back what comes out.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "SimDevice.h"
#include "WebRequest.h"

struct WebAnswer {
  int status = 200;
  std::string reason = "OK";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string event;  // what the device did, for the record; empty: nothing worth noting
  // A hostile answer: filler bytes after the body, made up as they are sent
  // and counted in Content-Length unless the length is hidden.
  std::uint64_t fillerBytes = 0;
  bool lengthHidden = false;
  bool trickle = false;  // 2 bytes a second

  // The status line and headers, closing the connection afterwards.
  std::string head() const;
  // The head and the body.
  std::string bytes() const;
};

class WebResponder {
 public:
  // Takes a copy: the web server's threads never read what the command
  // channel's loop changes.
  explicit WebResponder(SimDevice device);

  const SimDevice& device() const { return device_; }

  WebAnswer answer(const WebRequest& request);

  const std::string& configFile() const { return config_; }
  // The digest a login cookie must carry for the last nonce handed out.
  std::string expectedDigest() const;

 private:
  bool loggedIn(const WebRequest& request) const;
  WebAnswer toLoginPage() const;
  WebAnswer upload(const WebRequest& request);

  const SimDevice device_;
  std::mt19937 random_;
  std::string nonce_;
  std::string session_;  // the accepted login digest; empty: nobody logged in
  std::string config_;
  std::string pendingConfig_;
  bool uploadPending_ = false;
};
