/*
 * Simulates one device's web pages. answer maps each request's method and target prefix to a page,
 * while the responder keeps the last nonce, the accepted login digest, the current configuration
 * and an uploaded configuration awaiting confirmation. A login needs a nonce fetched first, then a
 * POST to the home page whose cookie equals the digest. Later pages need that same cookie as the
 * session. An upload only stores content, and the confirmation request installs it. WebAnswer
 * turns each result into a status line, headers and a body.
 */
#include "WebResponder.h"

#include <span>

#include "platform/MacAddress.h"
#include "platform/Md5.h"

namespace {

// Nonce lengths in hex digits; device_.web.shortNonce picks the shorter one.
constexpr std::size_t nonceLength = 16;
constexpr std::size_t shortNonceLength = 9;

bool startsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

// A 200 OK HTML page, with an optional event for the record.
WebAnswer page(std::string body, std::string event = {}) {
  WebAnswer answer;
  answer.headers = {{"Content-Type", "text/html"}};
  answer.body = std::move(body);
  answer.event = std::move(event);
  return answer;
}

// Used when the device has no configuration file: a [misc] section with the MAC and IP, as
// CRLF-ended lines.
std::string defaultConfig(const SimDevice& device) {
  return "[misc]\r\nmac=" + platform::formatMacText(device.macAddr) + "\r\nip=" + device.deviceIp + "\r\n";
}

}  // namespace

// Content-Length includes the filler bytes, so the declared length covers the body and the filler,
// unless lengthHidden drops the header. Every answer asks the client to close the connection.
std::string WebAnswer::head() const {
  std::string text = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
  for (const auto& [name, value] : headers) text += name + ": " + value + "\r\n";
  if (!lengthHidden) text += "Content-Length: " + std::to_string(body.size() + fillerBytes) + "\r\n";
  return text + "Connection: close\r\n\r\n";
}

std::string WebAnswer::bytes() const { return head() + body; }

WebResponder::WebResponder(SimDevice device)
    : device_(std::move(device)),
      random_(std::random_device{}()),
      config_(device_.configFile.empty() ? defaultConfig(device_) : device_.configFile) {}

// The digest input is the password, then the nonce, then the "misc|username" value (empty when
// absent), joined with no separators. For example, password "pw", nonce "ab" and user "u" hash
// "pwabu".
std::string WebResponder::expectedDigest() const {
  std::string userName;
  if (const auto found = device_.values.find("misc|username"); found != device_.values.end()) {
    userName = found->second;
  }
  const std::string input = device_.password + nonce_ + userName;
  return platform::md5Hex(input);
}

// Requiring a non-empty session means that no cookie counts as logged in before a login has been
// accepted.
bool WebResponder::loggedIn(const WebRequest& request) const {
  const auto cookie = request.cookie("Password508");
  return !session_.empty() && cookie && *cookie == session_;
}

WebAnswer WebResponder::toLoginPage() const {
  WebAnswer answer;
  answer.status = 302;
  answer.reason = "Found";
  answer.headers = {{"Location", "http://" + device_.deviceIp + "/Login.asp"}};
  return answer;
}

// A malformed upload leaves the pending state untouched. A good upload replaces any earlier
// pending one.
WebAnswer WebResponder::upload(const WebRequest& request) {
  const auto upload = parseConfigUpload(request.header("Content-Type"), request.body);
  if (!upload) {
    WebAnswer answer = page("<html>bad upload</html>", "upload refused");
    answer.status = 400;
    answer.reason = "Bad Request";
    return answer;
  }
  pendingConfig_ = upload->content;
  uploadPending_ = true;
  return page("<html>Import</html>", "upload " + upload->fieldName + " " + upload->fileName + " " +
                                         std::to_string(upload->content.size()) + " bytes");
}

WebAnswer WebResponder::answer(const WebRequest& request) {
  const std::string& target = request.target;
  // Each nonce request replaces the nonce, so a login must use the latest one. Its digits are
  // drawn from the hex alphabet with the seeded mt19937.
  if (request.method == "GET" && startsWith(target, "/webNonce&time=")) {
    std::uniform_int_distribution<int> digit(0, 15);
    nonce_.clear();
    const std::size_t length = device_.web.shortNonce ? shortNonceLength : nonceLength;
    while (nonce_.size() < length) nonce_ += "0123456789abcdef"[digit(random_)];
    return page(nonce_, "nonce");
  }
  if (request.method == "POST" && startsWith(target, "/Home.asp")) {
    const auto cookie = request.cookie("Password508");
    // A login is refused when the device is set to refuse logins, when no nonce has been handed
    // out, or when the cookie is missing or differs from the digest.
    if (device_.web.refuseLogin || nonce_.empty() || !cookie || *cookie != expectedDigest()) {
      WebAnswer answer = toLoginPage();
      answer.event = "login refused";
      return answer;
    }
    session_ = *cookie;
    return page("<html>Home</html>", "login accepted");
  }
  // The login page and logout come before the session check, so they are reachable without the
  // cookie. Logout clears the device's single session.
  if (startsWith(target, "/Login.asp")) return page("<html>Login</html>");
  if (startsWith(target, "/forms/web_SetLogout")) {
    session_.clear();
    return page("<html>Login</html>", "logout");
  }
  // Every page below needs the cookie that equals the accepted digest.
  if (!loggedIn(request)) {
    WebAnswer answer = toLoginPage();
    answer.event = "not logged in";
    return answer;
  }
  if (request.method == "GET" && startsWith(target, "/Logout.asp")) return page("<html>Logout</html>");
  if (request.method == "GET" && startsWith(target, "/config.ini")) {
    WebAnswer answer = page(config_, "download");
    answer.headers = {{"Content-Type", "application/octet-stream"}};
    // The configuration download carries the device's hostile-answer settings: filler, a hidden
    // length and trickling.
    answer.fillerBytes = device_.web.configFillerBytes;
    answer.lengthHidden = device_.web.configLengthHidden;
    answer.trickle = device_.web.configTrickle;
    return answer;
  }
  if (request.method == "POST" && startsWith(target, "/forms/web_cfgImport")) return upload(request);
  if (request.method == "GET" && startsWith(target, "/ConfirmConfImp.asp")) {
    // A confirmation without a pending upload leaves the configuration as it is.
    if (!uploadPending_) return page("<html>Configuration (Unchanged)</html>", "confirm unchanged");
    config_ = pendingConfig_;
    uploadPending_ = false;
    return page("<html>Configuration (Updated)</html>", "confirm updated");
  }
  // Restart ends the session; config_ is kept.
  if (request.method == "GET" && startsWith(target, "/forms/webSetMainRestart?SaveValue=1")) {
    session_.clear();
    return page("<html>Restarting</html>", "restart");
  }
  // Anything else lands here, including a known path requested with the wrong method.
  WebAnswer answer = page("<html>Not Found</html>");
  answer.status = 404;
  answer.reason = "Not Found";
  return answer;
}
