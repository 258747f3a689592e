/*
 * Carries one gateway request over libcurl: a global setup done once, a fresh handle for each
 * call, options set in order through Options, then a blocking curl_easy_perform during which
 * Receive and Progress work on the same Transfer. True means that an HTTP answer arrived, whatever
 * its status code, so a 404 or 500 also returns true and the caller has to look at
 * response->status. On false, *error holds the reason and response->body may still hold part of an
 * answer.
 */
#include "connector/transport.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <string>

#include "connector/core/gateway_protocol.h"
#include "platform/base/fault_point.h"

namespace esf::connector {
namespace {

constexpr size_t kMaxResponse = size_t(kMaxAnswerKB) * 1024;

struct Transfer {
  std::string* body;
  bool tooLarge = false;
  const std::function<void(double)>* progress;
};

size_t Receive(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  // Checked before the append, so the body never grows past the limit. The limit itself still
  // fits: if it were 1024 and 1000 bytes were held, 24 more would pass and 25 would not.
  if (t->body->size() + n > kMaxResponse) {
    t->tooLarge = true;
    return 0;  // ends the transfer
  }
  t->body->append(data, n);
  return n;
}

int Progress(void* user, curl_off_t downTotal, curl_off_t downNow, curl_off_t upTotal, curl_off_t upNow) {
  auto* t = static_cast<Transfer*>(user);
  if (*t->progress) {
    // While the request is going out the share is that of the upload, 3 of 4 bytes giving 0.75;
    // once all is sent it starts again for the answer. An answer of unknown length has downTotal 0
    // and reports nothing.
    if (upTotal > 0 && upNow < upTotal)
      (*t->progress)(double(upNow) / double(upTotal));
    else if (downTotal > 0)
      (*t->progress)(double(downNow) / double(downTotal));
  }
  // A non-zero value would make libcurl abort the transfer.
  return 0;
}

// Sets a request's options in order; after the first the library refuses, none more, and that one is
// kept to be named.
struct Options {
  CURL* c;
  CURLcode failed = CURLE_OK;
  const char* which = nullptr;
  template <typename T>
  void operator()(CURLoption option, const char* name, T value) {
    if (failed != CURLE_OK) return;
    failed = EsfFailsAt(name) ? CURLE_UNKNOWN_OPTION : curl_easy_setopt(c, option, value);
    if (failed != CURLE_OK) which = name;
  }
};

}  // namespace

// The entry that libconnector loads (transport_loader.cpp), in libconnectorhttp.so with libcurl behind it.
extern "C" [[nodiscard]] __attribute__((visibility("default"))) bool EsfConnectorHttpsRequest(
    const std::string& url, const std::string* body, const std::string& contentType, const std::string& caFile,
    const std::function<void(double)>& progress, HttpsResponse* response, std::string* error) {
  // A failed global setup is remembered: call_once does not run it again, so later requests end
  // here with the same error.
  static std::once_flag once;
  static CURLcode initialised = CURLE_OK;
  std::call_once(once, [] { initialised = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (initialised != CURLE_OK) {
    *error = "Nie udało się przygotować połączeń z bramką: " + std::string(curl_easy_strerror(initialised));
    return false;
  }
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) {
    *error = "Nie udało się przygotować połączenia z bramką.";
    return false;
  }
  response->status = 0;
  response->body.clear();
  Transfer transfer{&response->body, false, &progress};
  char message[CURL_ERROR_SIZE] = "";
  CURL* c = curl.get();
  // Every option holds, or no request is made: a refused CURLOPT_PROTOCOLS_STR would drop the https-only
  // rule, a refused CURLOPT_SSL_VERIFYPEER the check of the gateway.
  Options set{c};
  set(CURLOPT_URL, "CURLOPT_URL", url.c_str());
  set(CURLOPT_PROTOCOLS_STR, "CURLOPT_PROTOCOLS_STR", "https");
  set(CURLOPT_FOLLOWLOCATION, "CURLOPT_FOLLOWLOCATION", 0L);
  set(CURLOPT_SSL_VERIFYPEER, "CURLOPT_SSL_VERIFYPEER", 1L);
  set(CURLOPT_SSL_VERIFYHOST, "CURLOPT_SSL_VERIFYHOST", 2L);
  if (!caFile.empty()) set(CURLOPT_CAINFO, "CURLOPT_CAINFO", caFile.c_str());
  set(CURLOPT_NOSIGNAL, "CURLOPT_NOSIGNAL", 1L);
  set(CURLOPT_CONNECTTIMEOUT, "CURLOPT_CONNECTTIMEOUT", 30L);
  set(CURLOPT_TIMEOUT, "CURLOPT_TIMEOUT", 600L);
  set(CURLOPT_ERRORBUFFER, "CURLOPT_ERRORBUFFER", message);
  set(CURLOPT_WRITEFUNCTION, "CURLOPT_WRITEFUNCTION", &Receive);
  set(CURLOPT_WRITEDATA, "CURLOPT_WRITEDATA", &transfer);
  set(CURLOPT_XFERINFOFUNCTION, "CURLOPT_XFERINFOFUNCTION", &Progress);
  set(CURLOPT_XFERINFODATA, "CURLOPT_XFERINFODATA", &transfer);
  set(CURLOPT_NOPROGRESS, "CURLOPT_NOPROGRESS", 0L);
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, &curl_slist_free_all);
  // A null body stays a GET, while an empty one is still a POST, of 0 bytes. libcurl copies
  // neither the posted bytes nor the header list, so both must live until curl_easy_perform
  // returns.
  if (body) {
    headers.reset(curl_slist_append(nullptr, ("Content-Type: " + contentType).c_str()));
    if (!headers) {
      *error = "Nie udało się przygotować połączenia z bramką.";
      return false;
    }
    set(CURLOPT_HTTPHEADER, "CURLOPT_HTTPHEADER", headers.get());
    set(CURLOPT_POST, "CURLOPT_POST", 1L);
    set(CURLOPT_POSTFIELDS, "CURLOPT_POSTFIELDS", body->data());
    set(CURLOPT_POSTFIELDSIZE_LARGE, "CURLOPT_POSTFIELDSIZE_LARGE", curl_off_t(body->size()));
  }
  if (set.failed != CURLE_OK) {
    *error = "Nie udało się przygotować połączenia z bramką: biblioteka odrzuciła " + std::string(set.which) + " (" +
             curl_easy_strerror(set.failed) + ").";
    return false;
  }
  const CURLcode rc = curl_easy_perform(c);
  // Tested before rc: the 0 returned by Receive makes curl_easy_perform fail with a write error,
  // which would otherwise be reported as a failed connection.
  if (transfer.tooLarge) {
    *error = "Odpowiedź bramki jest zbyt duża.";
    return false;
  }
  if (rc != CURLE_OK) {
    *error = "Nie udało się połączyć z bramką " + url + ": " + (message[0] ? message : curl_easy_strerror(rc));
    return false;
  }
  const CURLcode info = EsfFailsAt("curl_easy_getinfo")
                            ? CURLE_BAD_FUNCTION_ARGUMENT
                            : curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response->status);
  if (info != CURLE_OK) {
    response->status = 0;
    *error = "Nie udało się odczytać odpowiedzi bramki " + url + ": " + curl_easy_strerror(info);
    return false;
  }
  return true;
}

}  // namespace esf::connector
