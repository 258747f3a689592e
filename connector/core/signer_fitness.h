// Whether a signer's certificate may sign a statement: made for signing documents by a person, with a key
// long enough, valid when it signed (its fitness, which makes a signature invalid), and vouched for by the
// configured authorities alone (its trust, which a person may still accept). One table for every signature:
// those read from a file, those of a package that arrives, and one about to be made. Private to
// connector/core.
#pragma once

#include <openssl/x509_vfy.h>

#include <ctime>
#include <string>
#include <vector>

#include "connector/core/key_pairs.h"

namespace esf::connector {

// Each function answers "" when the certificate is fit, otherwise every rule it breaks, as the rest of the
// sentence "Podpis X ...".

// The certificate is an end certificate made for signing, with a key long enough.
std::string CertificateProblem(X509* cert);
// The certificate's validity can be read: its dates are dates.
std::string UnreadableValidity(X509* cert);
// The certificate is valid at now, the time of checking: an expired or not yet valid signer is unfit whoever
// issued it, and is told with its validity's dates.
std::string ValidityProblem(X509* cert, time_t now);
// The signing time lies within the certificate's validity and not after now beyond a small skew.
std::string SigningTimeProblem(X509* cert, time_t signingTime, time_t now);

// When a signer's certificate is judged. A reader of a signed statement judges it at the signing time the
// signature states, so that a statement signed while the certificate was valid stays valid once it ends; a
// signature that states none is judged now. validNow: it must be valid now as well, as where a filing
// arrives (the office judges the signer on arrival) and for a signature about to be made.
struct SignerMoment {
  time_t now = 0;
  const time_t* signingTime = nullptr;  // null: the signature states none that can be read
  bool validNow = false;
};
// The rules of the moment (SigningTimeProblem, ValidityProblem) as the rest of a sentence "Podpis X ...".
// lapse (when given) gets, for a certificate valid at the signing time that has ended since and need not be
// valid now, the rest of a sentence "Podpis X ..." that says so, and validTo its end (YYYY-MM-DD); "" otherwise.
std::string MomentProblem(X509* cert, const SignerMoment& when, std::string* lapse = nullptr,
                          std::string* validTo = nullptr);
// Why a signature made now with the certificate would be refused by the table above (its certificate's rules,
// its validity now, and the algorithm it would be made with), as the rest of a sentence "Podpis X ..."; ""
// when none. method: the signature method's URI.
std::string SigningProblem(X509* cert, const std::string& method, time_t now);

// The store of the authorities of the PEM file, and no other (no system store, no environment), made
// once per thread for each content of the file; null for "". Null with the message when the file gives
// no certificates.
X509_STORE* SignerAuthorities(const std::string& file, std::string* error);
// Why the certificate is not vouched for, now, by the authorities of the store (null: none were given): an
// authority's validity, a chain that does not reach them, or an authority of the chain whose extended key
// usage leaves out signing documents, each fault found; "" when it is. The certificate's own validity is its
// fitness (ValidityProblem), not its trust. others may give the chain's middle.
std::string DistrustOf(X509_STORE* store, X509* cert, const std::vector<X509Ptr>& others);

}  // namespace esf::connector
