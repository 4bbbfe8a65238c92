// The device web client's own rules, without a network: the login digest's
// input, the nonce and login checks, the upload's layout, the error text,
// and the header reading under them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config_transfer/HttpClient.h"
#include "config_transfer/WebAnswers.h"
#include "device/LastGoodPasswords.h"
#include "device/ZIVDevice.h"
#include "platform/HttpHeaderLines.h"

namespace {

// kNonce has ten characters, the fewest nonceAccepted allows, and is put into webText, where
// makeDigest reads the nonce; kMac is the key under which a remembered password is stored and
// later looked up.
const std::string kMac = "00-1C-5A-00-00-01";
const std::string kNonce = "0123456789";

// One digest scenario: what is set on the device and in the remembered-password store, the hex
// digest expected in webDigest, and the password the device should hold afterwards, which shows
// whether a remembered password replaced it.
struct DigestCase {
  const char* name;
  std::string password;
  std::string remembered;  // empty: none remembered
  std::string userName;    // empty: the device never reported one
  std::string digest;      // MD5 in lowercase hex
  std::string passwordAfter;
};

TEST(WebClientTest, DigestInputIsPasswordNonceAndUserName) {
  const std::vector<DigestCase> cases = {
      {"empty password takes the default", "", "", "", "dddf85425c9c89b79ad0d9b618f19526", ""},
      {"remembered password wins and is taken over", "pw", "rem-pw", "", "7a7bd080f9b801906bd240da279cefa7",
       "rem-pw"},
      {"reported user name follows the nonce", "pw", "", "operator", "96080bb600a6ad446e0dcdaacaeac63b", "pw"},
      {"no user name: password and nonce only", "pw", "", "", "363842c2134dfe7d7a5b39c9f084a918", "pw"},
  };
  // Each case builds a fresh device, store and client, so no remembered password or query value
  // carries over from one case into the next.
  for (const DigestCase& c : cases) {
    SCOPED_TRACE(c.name);
    ZIVDevice device;
    device.macAddr = kMac;
    device.password = c.password;
    // The user name is read from the device's query values under "misc|username"; leaving the
    // entry out models a device that never reported one.
    if (!c.userName.empty()) device.queryValues["misc|username"] = c.userName;
    LastGoodPasswords remembered;
    if (!c.remembered.empty()) remembered.store(kMac, c.remembered);
    device.webText = kNonce;
    // The context holds only a pointer to the local store, so the store must outlive the client
    // that reads it through makeDigest.
    WebClientContext context;
    context.lastGoodPasswords = &remembered;
    HttpClient client(&device, context);
    ASSERT_TRUE(client.makeDigest());
    EXPECT_EQ(device.webDigest, c.digest);
    EXPECT_EQ(device.password, c.passwordAfter);
  }
}

TEST(WebClientTest, NonceNeedsTenCharacters) {
  EXPECT_TRUE(nonceAccepted("0123456789"));
  EXPECT_TRUE(nonceAccepted("0123456789abcdef"));
  // Nine characters or none fail, while ten or sixteen pass.
  EXPECT_FALSE(nonceAccepted("012345678"));
  EXPECT_FALSE(nonceAccepted(""));
}

TEST(WebClientTest, LoginCheckFailsOnlyOnTheRedirectToTheLoginPage) {
  struct Case {
    int status;
    std::string location;
    bool passes;
  };
  const std::string ip = "198.18.1.10";
  const std::vector<Case> cases = {
      {200, "", true},
      {200, "http://198.18.1.10/Login.asp", true},
      {302, "http://198.18.1.10/Login.asp", false},
      {301, "http://198.18.1.10/Login.asp", false},
      {302, "http://198.18.1.10/Home.asp", true},
      {302, "http://198.18.1.11/Login.asp", true},
      {302, "/Login.asp", true},
      {302, "http://198.18.1.10/Login.asp?x", true},
      {500, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.location);
    EXPECT_EQ(loginCheckPasses(c.status, c.location, ip), c.passes);
  }
}

// The address goes into the URL and the cookie's host: only a dotted IPv4
// address does, so a forged reply cannot point a request elsewhere. Each is
// refused before anything is sent.
TEST(WebClientTest, OnlyADottedAddressIsAskedOrGivenTheCookie) {
  // Each address breaks the dotted form differently: text after an at sign, a host name, a port,
  // three parts only, and nothing at all.
  for (const char* address : {"198.18.0.5@evil", "evil.example", "198.18.0.5:8080", "198.18.0", ""}) {
    SCOPED_TRACE(address);
    ZIVDevice device;
    device.macAddr = kMac;
    device.deviceIp = address;
    HttpClient client(&device, {});
    EXPECT_FALSE(client.getNonce());
    EXPECT_EQ(client.errorText, "The device address is not an IPv4 address error code:22");
    EXPECT_FALSE(client.clearCookie());
    // lastStatus staying 0 after both calls shows that neither got as far as an answer.
    EXPECT_EQ(client.lastStatus, 0);
  }
}

// setError appends " error code:" and the number to the text and also keeps the number in
// errorCode; a fresh client starts with empty text and code 0.
TEST(WebClientTest, ErrorTextCarriesTheCode) {
  ZIVDevice device;
  HttpClient client(&device, {});
  EXPECT_EQ(client.errorText, "");
  EXPECT_EQ(client.errorCode, 0);
  client.setError("open file failed", 2);
  EXPECT_EQ(client.errorText, "open file failed error code:2");
  EXPECT_EQ(client.errorCode, 2);
}

TEST(WebClientTest, UploadOfAMissingFileFailsBeforeSending) {
  ZIVDevice device;
  // The address is loopback and usable, yet the expected error is the file-open failure with code
  // 2.
  device.deviceIp = "127.0.0.1";
  HttpClient client(&device, {});
  EXPECT_FALSE(client.uploadConfig("/nonexistent/folder/config.ini"));
  EXPECT_EQ(client.errorText, "open file failed error code:2");
}

TEST(WebClientTest, UploadFramesTheFileWithTheBareBoundary) {
  // Example: "1700000000" gives the dashes followed by "1700000000000". The head starts directly
  // with that boundary, and the tail adds a second form field before closing with the boundary
  // followed by "--".
  const std::string boundary = uploadBoundary("1700000000");
  EXPECT_EQ(boundary, "-----------------------------1700000000000");
  EXPECT_EQ(uploadHead(boundary), boundary +
                                      "\r\nContent-Disposition: form-data; name=\"config\" filename=\"config.ini\"\r\n"
                                      "Content-Type: application/octet-stream\r\n\r\n");
  EXPECT_EQ(uploadTail(boundary), "\r\n" + boundary +
                                      "\r\nContent-Disposition: form-data; name=\"PatchIEBug\"\r\n\r\nPatch\r\n" +
                                      boundary + "--\r\n");
}

TEST(WebClientTest, ImportIsConfirmedByTheUpdatedMark) {
  // Only "(Updated)" with its parentheses confirms an import; the bare word or an empty page does
  // not.
  EXPECT_TRUE(importConfirmed("<p>Configuration (Updated)</p>"));
  EXPECT_FALSE(importConfirmed("<p>Configuration Updated</p>"));
  EXPECT_FALSE(importConfirmed(""));
}

TEST(WebClientTest, HeaderLinesGiveTheLastAnswersStatusAndRedirect) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    int status;
    std::string location;
  };
  // Only the last status line counts: a 100 Continue gives way to the later 302, and a later 200
  // drops an earlier Location. Location is kept only for a redirect (302 or 303 here), with
  // surrounding spaces trimmed and the header name matched in either case. A missing, non-numeric
  // or below-100 status gives 0.
  const std::vector<Case> cases = {
      {"plain 200", {"HTTP/1.1 200 OK\r\n", "Content-Length: 3\r\n", "\r\n"}, 200, ""},
      {"redirect", {"HTTP/1.1 302 Found\r\n", "location:  http://a/Login.asp \r\n"}, 302, "http://a/Login.asp"},
      {"303 counts", {"HTTP/1.0 303 See Other\r\n", "Location: /x\r\n"}, 303, "/x"},
      {"Location of a 200 is no redirect", {"HTTP/1.1 200 OK\r\n", "Location: /x\r\n"}, 200, ""},
      {"continue, then the answer", {"HTTP/1.1 100 Continue\r\n", "\r\n", "HTTP/1.1 302 Found\r\n", "Location: /y\r\n"},
       302, "/y"},
      {"a later answer drops the earlier redirect", {"HTTP/1.1 302 Found\r\n", "Location: /y\r\n", "HTTP/1.1 200 OK\r\n"},
       200, ""},
      {"no status line", {"Location: /y\r\n"}, 0, ""},
      {"status not a number", {"HTTP/1.1 2x0 OK\r\n"}, 0, ""},
      {"status below 100", {"HTTP/1.1 002 OK\r\n"}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::HttpHeaderLines lines;
    for (const std::string& line : c.lines) lines.add(line);
    EXPECT_EQ(lines.status(), c.status);
    EXPECT_EQ(lines.location(), c.location);
  }
}

}  // namespace
