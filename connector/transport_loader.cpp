// The HTTPS transport lives in a library of its own (libconnectorhttp.so): libcurl and the some thirty
// libraries behind it are loaded on the first request to the gateway, not by every command that loads the
// connector to sign or check a signature.
#include <dlfcn.h>

#include <mutex>

#include "connector/transport.h"
#include "platform/base/library_beside.h"

namespace esf::connector {

namespace {

typedef bool (*RequestFn)(const std::string&, const std::string*, const std::string&, const std::string&,
                          const std::function<void(double)>&, HttpsResponse*, std::string*);

struct Transport {
  RequestFn request = nullptr;
  std::string error;
};

const Transport& Loaded() {
  static Transport transport;
  static std::once_flag once;
  std::call_once(once, [] {
    std::string why;
    void* handle = LoadLibraryBeside(reinterpret_cast<const void*>(&Loaded), "libconnectorhttp.so", &why);
    if (!handle) {
      transport.error = "Nie udało się wczytać biblioteki połączeń z bramką: " + why;
      return;
    }
    transport.request = reinterpret_cast<RequestFn>(dlsym(handle, "EsfConnectorHttpsRequest"));
    if (!transport.request) transport.error = "Biblioteka połączeń z bramką libconnectorhttp.so jest niepełna.";
  });
  return transport;
}

}  // namespace

bool HttpsRequest(const std::string& url, const std::string* body, const std::string& contentType,
                  const std::string& caFile, const std::function<void(double)>& progress, HttpsResponse* response,
                  std::string* error) {
  const Transport& t = Loaded();
  if (!t.request) {
    response->status = 0;
    response->body.clear();
    *error = t.error;
    return false;
  }
  return t.request(url, body, contentType, caFile, progress, response, error);
}

}  // namespace esf::connector
