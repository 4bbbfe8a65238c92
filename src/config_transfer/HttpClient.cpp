/*
 * Carries out one device's web job over HTTP. Each step builds a request and sends it through
 * exchange, which checks the address and applies the run's deadline, body limit and stop check.
 * The answer's body lands in the device's webText, ready for the next step or for the tests in
 * WebAnswers. The login chain relies on that shared text: getNonce leaves the nonce there,
 * makeDigest hashes password, nonce and user name into webDigest, and setCookie puts that digest
 * in the login cookie before doLogin posts the form. Failures set errorText and errorCode through
 * setError, and failTransfer copies them into the device.
 */
#include "config_transfer/HttpClient.h"

#include <cerrno>
#include <ctime>
#include <mutex>
#include <span>

#include "config_transfer/WebAnswers.h"
#include "platform/AtomicFile.h"
#include "platform/FileStart.h"
#include "platform/HttpExchange.h"
#include "platform/Ipv4Text.h"
#include "platform/Md5.h"

namespace {

std::string loginPageOf(const std::string& deviceIp) { return "http://" + deviceIp + "/Login.asp"; }

// Only these two spellings count as GET; any other method, "Get" included, sends the body as a
// form.
bool isGet(const std::string& method) { return method == "GET" || method == "get"; }

}  // namespace

std::string webTimeToken() { return std::to_string(static_cast<long long>(std::time(nullptr))); }

HttpClient::HttpClient(ZIVDevice* device, WebClientContext context) : device(device), context_(std::move(context)) {
  // A null device leaves deviceIp_ and macText_ empty; each step then checks device itself.
  if (device == nullptr) return;
  // Search replies rewrite these texts on the UDP threads while a transfer runs.
  platform::LockWithEntryCounter::Guard info(device->infoLock);
  deviceIp_ = device->deviceIp;
  macText_ = device->macAddr;
}

void HttpClient::setError(const std::string& text, std::int32_t code) {
  errorCode = code;
  // For example, text "Set cookie failed" with code 5 gives "Set cookie failed error code:5".
  errorText = text + " error code:" + std::to_string(code);
}

bool HttpClient::failTransfer(std::uint8_t status) const {
  // Returns false even with no device, so callers can end a step with return
  // client.failTransfer(...).
  if (device == nullptr) return false;
  // The reason first: whoever sees the final status reads it at once.
  device->transferError = errorText;
  device->transferErrorCode = errorCode;
  device->transferStatus = status;
  return false;
}

bool HttpClient::exchange(platform::HttpRequestSpec& request, platform::HttpReply& reply) {
  // The address comes from a search reply: anything but a dotted IPv4
  // address could turn the URL's authority (or the cookie's host) into
  // something else.
  if (!platform::parseIpv4(request.host)) {
    setError("The device address is not an IPv4 address", EINVAL);
    return false;
  }
  // Every request of this client, download or upload, gets the same cap on the answer body.
  request.bodyLimit = kLargestConfigFile;
  request.deadline = context_.exchangeDeadline;
  request.stopRequested = context_.stopRequested;
  reply = platform::exchangeHttp(request);
  // A status of 0 leaves lastStatus at the earlier value, which checkLogin and importFromFile's
  // restart test then read.
  if (reply.status != 0) lastStatus = reply.status;
  return true;
}

bool HttpClient::sendRequest(const std::string& method, const std::string& host, const std::string& path,
                             const std::string& body) {
  platform::HttpRequestSpec request;
  request.method = method;
  request.host = host;
  request.path = path;
  request.referer = loginPageOf(host);
  if (!isGet(method)) {
    request.headers.push_back("Content-Type: application/x-www-form-urlencoded");
    request.sendBody = true;
    request.body = body;
  }
  platform::HttpReply reply;
  if (!exchange(request, reply)) return false;
  // The redirect target is noted before the answered check; any other status leaves the previous
  // location in place.
  if (reply.status == 301 || reply.status == 302 || reply.status == 303) location = reply.location;
  // An unanswered exchange takes the platform's reason and code, and webText keeps what the
  // previous step left.
  if (!reply.answered) {
    setError(reply.errorText, reply.errorCode);
    return false;
  }
  // The body replaces whatever the previous step left in the shared webText.
  if (device != nullptr) device->webText = std::move(reply.body);
  return true;
}

bool HttpClient::get(const std::string& path) {
  if (device == nullptr) return false;
  return sendRequest("GET", deviceIp_, path, "");
}

bool HttpClient::setLoginCookie(const std::string& value) {
  if (device == nullptr) return false;
  // The address is checked here as well because the cookie is set by host directly, not through
  // exchange.
  if (!platform::parseIpv4(deviceIp_)) {
    setError("The device address is not an IPv4 address", EINVAL);
    return false;
  }
  int code = 0;
  if (!platform::setHttpCookie(deviceIp_, loginCookieName, value, code)) {
    setError("Set cookie failed", code);
    return false;
  }
  return true;
}

// An empty value clears the login cookie before a new login.
bool HttpClient::clearCookie() { return setLoginCookie(""); }

bool HttpClient::setCookie() { return device != nullptr && setLoginCookie(device->webDigest); }

// For a token of 12345 the path is /webNonce&time=12345000.
bool HttpClient::getNonce() { return get("/webNonce&time=" + webTimeToken() + "000"); }

bool HttpClient::makeDigest() {
  if (device == nullptr) return false;
  if (context_.lastGoodPasswords != nullptr) {
    // A password remembered for this MAC overwrites device->password itself, so later steps see it
    // too.
    if (auto remembered = context_.lastGoodPasswords->find(macText_)) device->password = *remembered;
  }
  std::string password = device->password;
  // An empty password falls back to the factory default setting.
  if (password.empty()) password = defaultDevicePasswordSetting;
  std::string userName;
  {
    // The user name is read from the query results under resultsLock; with no misc|username entry
    // it stays empty.
    std::lock_guard guard(device->resultsLock);
    const auto found = device->queryValues.find("misc|username");
    if (found != device->queryValues.end()) userName = found->second;
  }
  // The digest input is password, then the nonce getNonce left in webText, then the user name,
  // with no separators. webText is overwritten with that input, so getNonce must run right before
  // this.
  device->webText = password + device->webText + userName;
  device->webDigest = platform::md5Hex(device->webText);
  // A hex MD5 digest is 32 characters; any other length counts as failure.
  return device->webDigest.size() == 32;
}

bool HttpClient::doLogin() {
  if (device == nullptr) return false;
  // The form carries the utility's login settings, not the device password used for the digest.
  const std::string form = "Username=" + context_.form.userName + "&Password=" + context_.form.password +
                           "&Submit.x=0&Submit.y=0&Submit=Login";
  return sendRequest("POST", deviceIp_, "/Home.asp?rndnum=" + webTimeToken(), form);
}

bool HttpClient::checkLogin() {
  // The logout page serves as the probe: a 200 passes, and otherwise only a redirect to this
  // device's login page fails.
  if (device == nullptr || !get("/Logout.asp?rndnum=" + webTimeToken())) return false;
  return loginCheckPasses(lastStatus, location, deviceIp_);
}

bool HttpClient::restartDevice() { return get("/forms/webSetMainRestart?SaveValue=1&rndnum=" + webTimeToken()); }

// The cookie is cleared first; if that fails, the logout page is not requested.
bool HttpClient::logout() { return clearCookie() && get("/forms/web_SetLogout?rndnum=" + webTimeToken()); }

bool HttpClient::confirmImport() { return get("/ConfirmConfImp.asp?rndNum=" + webTimeToken()); }

bool HttpClient::downloadConfig(const std::filesystem::path& file) {
  if (device == nullptr) return true;
  platform::HttpRequestSpec request;
  request.host = deviceIp_;
  request.path = "/config.ini?rndnum=" + webTimeToken();
  platform::HttpReply reply;
  if (!exchange(request, reply)) return false;
  if (!reply.answered) {
    setError("download failed: " + reply.errorText, reply.errorCode);
    return false;
  }
  // Unlike sendRequest, any status but 200 fails here, with the status as the code, so an error
  // page is never written to the file.
  if (reply.status != 200) {
    setError("download failed", reply.status);
    return false;
  }
  if (const platform::Result written = platform::replaceFileContents(file, reply.body); !written) {
    // The write's reason goes into the text and errno into the code.
    setError("write file failed: " + written.reason(), errno);
    return false;
  }
  return true;
}

bool HttpClient::uploadConfig(const std::filesystem::path& file) {
  if (device == nullptr) return false;
  // For token 12345 the boundary is 29 dashes followed by 12345000.
  const std::string boundary = uploadBoundary(webTimeToken());
  // Read with the same size cap as exchanges; a file that cannot be opened and one that fails
  // while being read get different texts.
  const platform::WholeFile contents = platform::readWholeFile(file, kLargestConfigFile);
  if (!contents.opened) {
    setError("open file failed", contents.errorCode);
    return false;
  }
  if (contents.errorCode != 0) {
    setError("ReadFile failed on buffer", contents.errorCode);
    return false;
  }
  // The body is head, file bytes, tail: with boundary B the head starts with B and the tail ends
  // with B--.
  std::string body = uploadHead(boundary);
  body.append(contents.bytes.begin(), contents.bytes.end());
  body += uploadTail(boundary);

  platform::HttpRequestSpec request;
  request.method = "POST";
  request.host = deviceIp_;
  request.path = "/forms/web_cfgImport";
  // HTTP/1.0 and no system proxy apply to this upload only; the other requests keep the defaults.
  request.http10 = true;
  request.useSystemProxy = false;
  request.headers = {"Pragma: no-cache", "Content-Type: multipart/form-data; boundary=" + boundary};
  request.sendBody = true;
  request.body = std::move(body);
  platform::HttpReply reply;
  if (!exchange(request, reply)) return false;
  if (reply.status == 301 || reply.status == 302 || reply.status == 303) location = reply.location;
  if (!reply.answered) {
    setError("InternetWriteFile failed", reply.errorCode);
    return false;
  }
  device->webText = std::move(reply.body);
  // The upload counts as refused only when the redirect target is this device's login page; any
  // other answer passes, and importFromFile then checks the confirmation page.
  return !redirectsToLoginPage(location, deviceIp_);
}
