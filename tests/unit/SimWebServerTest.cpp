// ziv-sim's web server without sockets: the request head, the upload in the
// device's own multipart layout, and the login that guards the pages.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SimDevice.h"
#include "WebRequest.h"
#include "WebResponder.h"
#include "platform/MacAddress.h"

namespace {

// kBoundary is the boundary exactly as the Content-Type names it, and the bodies below use it bare
// as each delimiter, not behind the extra "--" that standard multipart puts in front; the case
// with that "--" added is refused.
const std::string kBoundary = "-----------------------------1700000000000";

// head is the opening delimiter and the file part's headers, up to the blank line after which the
// file bytes start; name and filename are separated by a space only, with no semicolon.
std::string head() {
  return kBoundary + "\r\nContent-Disposition: form-data; name=\"config\" filename=\"config.ini\"\r\n"
                     "Content-Type: application/octet-stream\r\n\r\n";
}
// tail ends the file part with CRLF, adds a second field PatchIEBug whose value is Patch, and
// closes with the boundary followed by "--".
std::string tail() {
  return "\r\n" + kBoundary + "\r\nContent-Disposition: form-data; name=\"PatchIEBug\"\r\n\r\nPatch\r\n" + kBoundary +
         "--\r\n";
}

TEST(SimWebServerTest, UploadIsReadOnlyInTheDevicesLayout) {
  const std::string type = "multipart/form-data; boundary=" + kBoundary;
  struct Case {
    const char* name;
    std::string type;
    std::string body;
    bool accepted;
    std::string content;
  };
  // content is the exact bytes expected between head and tail. In "file bytes kept whole", a blank
  // line and "--x" inside the file do not end the part early. The case without the closing "--"
  // drops the last 4 bytes of tail ("--\r\n") and puts back only "\r\n".
  const std::vector<Case> cases = {
      {"empty file", type, head() + tail(), true, ""},
      {"file bytes kept whole", type, head() + "a=1\r\n\r\n--x" + tail(), true, "a=1\r\n\r\n--x"},
      {"standard delimiters with a leading --", type, "--" + head() + tail(), false, ""},
      {"another boundary", "multipart/form-data; boundary=xyz", head() + tail(), false, ""},
      {"tail without the closing --", type, head() + tail().substr(0, tail().size() - 4) + "\r\n", false, ""},
      {"no tail", type, head() + "abc", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto upload = parseConfigUpload(c.type, c.body);
    // An ASSERT failure ends the whole test, so the dereferences below never see an empty
    // optional.
    ASSERT_EQ(upload.has_value(), c.accepted);
    if (!upload) continue;
    EXPECT_EQ(upload->fieldName, "config");
    EXPECT_EQ(upload->fileName, "config.ini");
    EXPECT_EQ(upload->content, c.content);
  }
}

TEST(SimWebServerTest, RequestHeadIsReadLineByLine) {
  // The head ends with a blank line, so webHeadLength of text plus "body" must stop right after
  // that CRLF CRLF and return text.size().
  const std::string text = "GET /Logout.asp?rndnum=1 HTTP/1.1\r\nHost: 198.18.1.10\r\n"
                           "Cookie: a=b; Password508=abc\r\nContent-Length: 4\r\n\r\n";
  ASSERT_EQ(webHeadLength(text + "body"), text.size());
  WebRequest request;
  ASSERT_TRUE(parseWebRequestHead(text, request));
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.target, "/Logout.asp?rndnum=1");
  EXPECT_EQ(request.version, "HTTP/1.1");
  // The head says "Host" but the lookup uses "host", so the test expects header names to match
  // regardless of case.
  EXPECT_EQ(request.header("host"), "198.18.1.10");
  // cookie picks one name out of a Cookie header that holds several pairs separated by "; ".
  EXPECT_EQ(request.cookie("Password508"), "abc");
  EXPECT_EQ(webContentLength(request), 4u);
  // A request line with one word is refused, and a head without its closing blank line has no
  // length yet.
  EXPECT_FALSE(parseWebRequestHead("GARBAGE\r\n\r\n", request));
  EXPECT_FALSE(webHeadLength("GET / HTTP/1.1\r\n").has_value());
}

// Builds the request directly, without the parser. An empty cookie means no Cookie header at all;
// otherwise the only cookie is Password508.
WebRequest request(const std::string& method, const std::string& target, const std::string& cookie) {
  WebRequest made;
  made.method = method;
  made.target = target;
  made.version = "HTTP/1.1";
  if (!cookie.empty()) made.headers.emplace_back("Cookie", "Password508=" + cookie);
  return made;
}

TEST(SimWebServerTest, PagesNeedTheCookieOfTheAcceptedLogin) {
  SimDevice device;
  device.deviceIp = "198.18.1.10";
  device.password = "pw";
  WebResponder responder(device);
  const std::string loginPage = "http://198.18.1.10/Login.asp";

  EXPECT_EQ(responder.answer(request("GET", "/Logout.asp?rndnum=1", "")).status, 302);
  const WebAnswer nonce = responder.answer(request("GET", "/webNonce&time=1000", ""));
  EXPECT_EQ(nonce.body.size(), 16u);
  // A wrong Password508 on a page redirects, and the first answer header holds the login URL built
  // from deviceIp.
  const WebAnswer wrong = responder.answer(request("POST", "/Home.asp?rndnum=1", "0123"));
  ASSERT_EQ(wrong.status, 302);
  EXPECT_EQ(wrong.headers.at(0).second, loginPage);

  // expectedDigest is the cookie value the responder accepts. With it, pages return 200 and
  // config.ini returns configFile(), while another value still gets 302.
  const std::string digest = responder.expectedDigest();
  EXPECT_EQ(responder.answer(request("POST", "/Home.asp?rndnum=1", digest)).status, 200);
  EXPECT_EQ(responder.answer(request("GET", "/Logout.asp?rndnum=2", digest)).status, 200);
  EXPECT_EQ(responder.answer(request("GET", "/config.ini?rndnum=2", digest)).body, responder.configFile());
  EXPECT_EQ(responder.answer(request("GET", "/config.ini?rndnum=2", "other")).status, 302);
  // No upload happened, so the confirm page must not report "(Updated)".
  EXPECT_EQ(responder.answer(request("GET", "/ConfirmConfImp.asp?rndNum=3", digest)).body.find("(Updated)"),
            std::string::npos);
  // web_SetLogout needs no cookie, and afterwards even the digest that was accepted gets 302, so
  // the login it closes is the responder's own state, not the client's.
  responder.answer(request("GET", "/forms/web_SetLogout?rndnum=4", ""));
  EXPECT_EQ(responder.answer(request("GET", "/Logout.asp?rndnum=5", digest)).status, 302);
}

}  // namespace
