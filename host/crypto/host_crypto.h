// The host's uses of OpenSSL: the digest that knows a ledger file by its content, and the count of the
// certificates in a file of authorities. They live in a library of their own (libhostcrypto.so), loaded
// on the first call, so that the commands that need neither do not load and relocate libcrypto at start.
#pragma once

#include <istream>
#include <string>

namespace esf::host::crypto {

// The SHA-256 of what in holds, in lower-case hex; false when it cannot be read whole or the library
// cannot be loaded (error says which).
[[nodiscard]] bool ContentDigest(std::istream& in, std::string* digest, std::string* error);

// The number of certificates in PEM form at the start of pem, a file's bytes (0: none); -1 with the reason
// in error when the library cannot be loaded, or in broken (OpenSSL's) when a certificate there cannot be read.
int PemCertificateCount(const std::string& pem, std::string* error, std::string* broken);

}  // namespace esf::host::crypto
