// RSA-PSS signature methods (RSA with MGF1 of SHA-256, SHA-384 or SHA-512) for xmlsec, whose OpenSSL back
// end here knows only RSA with PKCS#1 v1.5 padding: the value is checked by OpenSSL over the canonical
// SignedInfo xmlsec hands on, with the key of the signer's certificate. Verifying only: nothing here signs
// with them. Private to connector/core.
#pragma once

#include <xmlsec/transforms.h>

#include <span>

namespace esf::connector {

// The three methods, for xmlsec's list of those a signature may use.
std::span<const xmlSecTransformId> RsaPssIds();
// Registers them with xmlsec (which finds a method by its address among those registered); once, after
// xmlsec's initialisation. False when xmlsec's list cannot be changed.
bool InstallRsaPss();

}  // namespace esf::connector
