#include "connector/transport.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "connector/core/gateway_protocol.h"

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
    if (upTotal > 0 && upNow < upTotal)
      (*t->progress)(double(upNow) / double(upTotal));
    else if (downTotal > 0)
      (*t->progress)(double(downNow) / double(downTotal));
  }
  return 0;
}

}  // namespace

bool HttpsRequest(const std::string& url, const std::string* body, const std::string& contentType,
                  const std::string& caFile, const std::function<void(double)>& progress, HttpsResponse* response,
                  std::string* error) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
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
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, caFile.c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 600L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, message);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Receive);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, &curl_slist_free_all);
  if (body) {
    headers.reset(curl_slist_append(nullptr, ("Content-Type: " + contentType).c_str()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body->data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body->size()));
  }
  const CURLcode rc = curl_easy_perform(c);
  if (transfer.tooLarge) {
    *error = "Odpowiedź bramki jest zbyt duża.";
    return false;
  }
  if (rc != CURLE_OK) {
    *error = "Nie udało się połączyć z bramką " + url + ": " + (message[0] ? message : curl_easy_strerror(rc));
    return false;
  }
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response->status);
  return true;
}

}  // namespace esf::connector
