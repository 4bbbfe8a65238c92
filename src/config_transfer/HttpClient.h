#pragma once

// The client of one device's web server for one job: the challenge login
// (a nonce hashed with the device password into the login cookie), its
// check, the configuration file's download and upload, the import's
// confirmation, the restart and the logout. Each step returns true on
// success and otherwise keeps the reason in errorText and errorCode.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "device/LastGoodPasswords.h"
#include "device/ZIVDevice.h"
#include "platform/HttpExchange.h"

// What the login form sends: settings of the utility.
struct WebLoginForm {
  std::string userName = "admin";
  std::string password;
};

// No device configuration comes near this; a larger file is not one, in
// either direction.
inline constexpr std::size_t kLargestConfigFile = 16 * 1024 * 1024;

// What every client of a run shares.
struct WebClientContext {
  const LastGoodPasswords* lastGoodPasswords = nullptr;  // none: no remembered passwords
  WebLoginForm form;
  // The longest one exchange may take, besides the connect and stall time-outs.
  std::chrono::seconds exchangeDeadline{60};
  // True ends the running exchange within a second; empty: never asked.
  std::function<bool()> stopRequested;
};

class HttpClient {
 public:
  HttpClient(ZIVDevice* device, WebClientContext context);

  std::int32_t lastStatus = 0;  // keeps its value when a later status cannot be read
  std::string location;         // of the last 301, 302 or 303
  std::string errorText;
  std::int32_t errorCode = 0;
  ZIVDevice* device;  // borrowed

  // One exchange with `host`, port 80; the body goes only with a method
  // other than GET. The answer's body lands in the device's webText.
  bool sendRequest(const std::string& method, const std::string& host, const std::string& path,
                   const std::string& body);

  bool clearCookie();
  bool getNonce();
  bool makeDigest();
  bool setCookie();
  bool doLogin();
  bool checkLogin();
  bool restartDevice();
  bool logout();
  bool confirmImport();
  // The device's config.ini into `file`: the old file is replaced only
  // once the whole download is there, and the new one is its owner's only.
  bool downloadConfig(const std::filesystem::path& file);
  // `file` as the form upload; a folder, a FIFO or a file beyond
  // kLargestConfigFile is refused with the reason.
  bool uploadConfig(const std::filesystem::path& file);

  // errorCode = code; errorText = text + " error code:" + code.
  void setError(const std::string& text, std::int32_t code);
  // A failed step of a transfer: `status` into the device's transferStatus,
  // the reason into its transferError and transferErrorCode. Returns false.
  bool failTransfer(std::uint8_t status) const;

 private:
  bool setLoginCookie(const std::string& value);
  bool get(const std::string& path);
  // The device's address checked, the run's limits set, the exchange made.
  // Fails, with the reason set, when the address is not a dotted IPv4 one.
  bool exchange(platform::HttpRequestSpec& request, platform::HttpReply& reply);

  WebClientContext context_;
  // The device's address and MAC text as the client was made.
  std::string deviceIp_;
  std::string macText_;
};

// Seconds since 1970 in decimal: the token that keeps paths from caches.
std::string webTimeToken();
