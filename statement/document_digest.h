// The SHA-256 of a statement's document, by which the approval keeps its verdict: a later check of the very bytes
// it validated needs no schemas.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// The digest of the pieces taken one after another, in lower-case hex; false (hex empty) when it cannot be made.
// OpenSSL's libcrypto is loaded on the first digest: the commands that make none do not load it.
[[nodiscard]] bool DocumentDigest(std::initializer_list<std::string_view> pieces, std::string& hex);
