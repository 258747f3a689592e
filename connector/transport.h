// HTTPS requests to the gateway (libcurl, in a library loaded on the first request: transport_loader.cpp):
// https only, the peer and host name always verified, no redirects, bounded answers.
#pragma once

#include <functional>
#include <string>

namespace esf::connector {

struct HttpsResponse {
  long status = 0;
  std::string body;
};

// Sends body with POST (null: GET) to url, which must be https. caFile, when not empty, replaces the system's
// authorities. progress gets the share sent or received, 0 to 1. False with a reason when no answer came.
[[nodiscard]] bool HttpsRequest(const std::string& url, const std::string* body, const std::string& contentType,
                                const std::string& caFile, const std::function<void(double)>& progress,
                                HttpsResponse* response, std::string* error);

}  // namespace esf::connector
