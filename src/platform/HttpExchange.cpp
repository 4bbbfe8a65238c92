#include "platform/HttpExchange.h"

#include <curl/curl.h>

#include <array>
#include <memory>
#include <mutex>

#include "platform/HttpHeaderLines.h"

namespace platform {

namespace {

constexpr long connectTimeoutMs = 10000;
constexpr long receiveTimeoutSeconds = 10;
constexpr char userAgent[] = "WinInetGet/0.1";

// The process-wide cookie store: a share handle whose data every exchange's
// handle uses, guarded per kind of shared data as libcurl asks.
class CookieShare {
 public:
  static CookieShare& instance() {
    static CookieShare share;
    return share;
  }
  CURLSH* handle() const { return share_; }

 private:
  CookieShare() {
    // libcurl must be set up once before any handle exists; this constructor
    // runs once, and C++ makes concurrent first callers wait for it.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    share_ = curl_share_init();
    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &CookieShare::lock);
    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &CookieShare::unlock);
    curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  }
  // Lives until the process ends: exchanges on other threads may still use it.
  ~CookieShare() = default;

  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<CookieShare*>(self)->locks_[index(data)].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<CookieShare*>(self)->locks_[index(data)].unlock();
  }
  static std::size_t index(curl_lock_data data) {
    const auto value = static_cast<std::size_t>(data);
    return value < CURL_LOCK_DATA_LAST ? value : 0;
  }

  CURLSH* share_ = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks_;
};

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// A handle on the shared cookie store, with the cookie engine on.
Easy cookieHandle() {
  Easy easy(curl_easy_init());
  if (easy) {
    curl_easy_setopt(easy.get(), CURLOPT_SHARE, CookieShare::instance().handle());
    curl_easy_setopt(easy.get(), CURLOPT_COOKIEFILE, "");
  }
  return easy;
}

// Where the body goes, and how much of it may come.
struct BodySink {
  std::string& body;
  std::size_t limit;
  bool overflowed = false;
};

std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* sinkPointer) {
  auto& sink = *static_cast<BodySink*>(sinkPointer);
  const std::size_t bytes = size * count;
  if (bytes > sink.limit - sink.body.size()) {
    sink.overflowed = true;
    return CURL_WRITEFUNC_ERROR;
  }
  sink.body.append(data, bytes);
  return bytes;
}

// libcurl calls this often while bytes move and about once a second while
// the peer is quiet: a stop is seen within a second either way.
int askStop(void* request, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto& stopRequested = static_cast<const HttpRequestSpec*>(request)->stopRequested;
  return stopRequested && stopRequested() ? 1 : 0;
}

// libcurl gives one code for the connect, the stall and the total time-out:
// the time taken tells the deadline apart (libcurl's clock starts a moment
// after ours and may call it a little early, hence the margin).
HttpFailure failureOf(CURLcode result, const BodySink& sink, std::chrono::steady_clock::duration taken,
                      const HttpRequestSpec& request) {
  if (sink.overflowed || result == CURLE_FILESIZE_EXCEEDED) return HttpFailure::bodyTooLarge;
  if (result == CURLE_ABORTED_BY_CALLBACK) return HttpFailure::stopped;
  constexpr auto margin = std::chrono::milliseconds(100);
  if (result == CURLE_OPERATION_TIMEDOUT && taken + margin >= request.deadline) return HttpFailure::deadlinePassed;
  return HttpFailure::transfer;
}

std::string failureText(HttpFailure failure, CURLcode result, const HttpRequestSpec& request) {
  switch (failure) {
    case HttpFailure::bodyTooLarge:
      return "the answer is larger than " + std::to_string(request.bodyLimit) + " bytes";
    case HttpFailure::stopped:
      return "stopped";
    case HttpFailure::deadlinePassed: {
      // Time-outs of whole seconds read better as seconds.
      const auto ms = request.deadline.count();
      return "the exchange took longer than " +
             (ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms");
    }
    default:
      return curl_easy_strerror(result);
  }
}

std::size_t readHeaderLine(char* data, std::size_t size, std::size_t count, void* lines) {
  static_cast<HttpHeaderLines*>(lines)->add(std::string_view(data, size * count));
  return size * count;
}

bool appendHeader(HeaderList& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (grown == nullptr) return false;
  list.release();
  list.reset(grown);
  return true;
}

}  // namespace

HttpReply exchangeHttp(const HttpRequestSpec& request) {
  HttpReply reply;
  Easy easy = cookieHandle();
  HeaderList headers;
  bool built = easy != nullptr && appendHeader(headers, "Accept: */*") &&
               appendHeader(headers, "Expect:");  // the whole body goes at once
  for (const std::string& line : request.headers) built = built && appendHeader(headers, line);
  if (!built) {
    reply.errorCode = CURLE_OUT_OF_MEMORY;
    reply.errorText = curl_easy_strerror(CURLE_OUT_OF_MEMORY);
    return reply;
  }
  CURL* handle = easy.get();
  const std::string url = "http://" + request.host + request.path;  // port 80
  HttpHeaderLines lines;
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_USERAGENT, userAgent);
  if (!request.referer.empty()) curl_easy_setopt(handle, CURLOPT_REFERER, request.referer.c_str());
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_HTTP_VERSION,
                   request.http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs);
  // No byte for this long ends the exchange: the receive time-out.
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, receiveTimeoutSeconds);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.deadline.count()));
  curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.bodyLimit));
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &askStop);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &request);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  // Left alone, libcurl takes the proxy from the environment, as the
  // desktop's settings are given to programs here; "" means none.
  if (!request.useSystemProxy) curl_easy_setopt(handle, CURLOPT_PROXY, "");
  if (request.sendBody) {
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    if (request.method != "POST") curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  } else {
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    if (request.method != "GET") curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  BodySink sink{reply.body, request.bodyLimit};
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &appendBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &readHeaderLine);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &lines);

  const auto began = std::chrono::steady_clock::now();
  const CURLcode result = curl_easy_perform(handle);
  const auto taken = std::chrono::steady_clock::now() - began;
  reply.status = lines.status();
  reply.location = lines.location();
  reply.answered = result == CURLE_OK && reply.status != 0;
  if (!reply.answered) {
    const CURLcode code = result != CURLE_OK ? result : CURLE_WEIRD_SERVER_REPLY;
    reply.failure = failureOf(code, sink, taken, request);
    reply.errorCode = static_cast<int>(code);
    reply.errorText = failureText(reply.failure, code, request);
    reply.body.clear();
    reply.body.shrink_to_fit();
  }
  return reply;
}

bool setHttpCookie(const std::string& host, const std::string& name, const std::string& value,
                   int& errorCode) {
  Easy easy = cookieHandle();
  if (!easy) {
    errorCode = CURLE_OUT_OF_MEMORY;
    return false;
  }
  // Netscape form: host only (no subdomains), path "/", not secure, no
  // expiry (a session cookie), name, value.
  const std::string line = host + "\tFALSE\t/\tFALSE\t0\t" + name + "\t" + value;
  const CURLcode result = curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, line.c_str());
  errorCode = static_cast<int>(result);
  return result == CURLE_OK;
}

}  // namespace platform
