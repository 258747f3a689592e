#include "connector/core/signer_fitness.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "connector/core/signature_rules.h"
#include "platform/base/whole_file.h"

namespace esf::connector {
namespace {

// A file of authorities is a handful of certificates; a list of a whole country's fits many times over.
constexpr size_t kMaxAuthoritiesBytes = 16u * 1024 * 1024;
// How far a signing time may lie ahead of this machine's clock.
constexpr time_t kClockSkew = 5 * 60;

// Extended key usages under which a certificate signs documents.
bool SignsDocuments(X509* cert) {
  static const char* const kDocumentUsages[] = {
      "1.3.6.1.5.5.7.3.4",        // e-mail protection, the usage of most personal signing certificates
      "1.3.6.1.5.5.7.3.36",       // document signing
      "1.3.6.1.4.1.311.10.3.12",  // document signing, as one platform's software writes it
      "1.2.840.113583.1.1.5",     // authentic documents
      "2.5.29.37.0",              // any usage
  };
  auto* usages = static_cast<EXTENDED_KEY_USAGE*>(X509_get_ext_d2i(cert, NID_ext_key_usage, nullptr, nullptr));
  bool found = false;
  for (int i = 0; usages && i < sk_ASN1_OBJECT_num(usages) && !found; ++i) {
    char oid[80];
    OBJ_obj2txt(oid, sizeof oid, sk_ASN1_OBJECT_value(usages, i), 1);
    for (const char* usage : kDocumentUsages) found = found || std::strcmp(oid, usage) == 0;
  }
  sk_ASN1_OBJECT_pop_free(usages, ASN1_OBJECT_free);
  return found;
}

struct X509StoreFree {
  void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
// The stack only: its certificates belong to the caller.
struct X509StackFree {
  void operator()(STACK_OF(X509) * s) const { sk_X509_free(s); }
};
using X509StorePtr = std::unique_ptr<X509_STORE, X509StoreFree>;

}  // namespace

std::string CertificateProblem(X509* cert) {
  const uint32_t flags = X509_get_extension_flags(cert);
  const uint32_t usage = X509_get_key_usage(cert);
  const bool hasUsage = (flags & EXFLAG_KUSAGE) != 0;
  std::string problems;
  // An extension that cannot be read leaves what the certificate is for unknown.
  if (flags & EXFLAG_INVALID) AddProblem(&problems, "złożono certyfikatem, którego rozszerzeń nie można odczytać.");
  if ((flags & EXFLAG_CA) || (hasUsage && (usage & (KU_KEY_CERT_SIGN | KU_CRL_SIGN))))
    AddProblem(&problems, "złożono certyfikatem urzędu certyfikacji, a nie certyfikatem osoby podpisującej.");
  if (!hasUsage || !(usage & (KU_DIGITAL_SIGNATURE | KU_NON_REPUDIATION)))
    AddProblem(&problems,
               "złożono certyfikatem, którego klucz nie służy do podpisu (brak użycia digitalSignature i "
               "nonRepudiation).");
  if ((flags & EXFLAG_XKUSAGE) && !SignsDocuments(cert))
    AddProblem(&problems,
               "złożono certyfikatem przeznaczonym do innych celów niż podpisywanie dokumentów (na przykład do "
               "uwierzytelniania serwera).");
  EVP_PKEY* key = X509_get0_pubkey(cert);
  const int bits = key ? EVP_PKEY_get_bits(key) : 0;
  switch (key ? EVP_PKEY_base_id(key) : 0) {
    case EVP_PKEY_RSA:
      if (bits < 2048)
        AddProblem(&problems,
                   "złożono kluczem RSA o długości " + std::to_string(bits) + " bitów (wymagane co najmniej 2048).");
      break;
    case EVP_PKEY_EC:
      if (bits < 256)
        AddProblem(&problems,
                   "złożono kluczem EC o długości " + std::to_string(bits) + " bitów (wymagane co najmniej 256).");
      break;
    default:
      AddProblem(&problems, "złożono kluczem innego rodzaju niż RSA i EC.");
  }
  return problems;
}

std::string UnreadableValidity(X509* cert) {
  const bool from = !DateText(X509_get0_notBefore(cert)).empty(), to = !DateText(X509_get0_notAfter(cert)).empty();
  if (from && to) return std::string();
  return std::string("złożono certyfikatem, którego okresu ważności nie można odczytać: ") +
         (!from && !to ? "daty początku i końca ważności zapisane w nim nie są poprawnymi datami."
          : !from      ? "data początku ważności zapisana w nim nie jest poprawną datą."
                       : "data końca ważności zapisana w nim nie jest poprawną datą.");
}

std::string ValidityProblem(X509* cert, time_t now) {
  // A date that is no date holds at no time, and is told as such, not as a validity that has not begun.
  if (std::string unreadable = UnreadableValidity(cert); !unreadable.empty()) return unreadable;
  const std::string from = DateText(X509_get0_notBefore(cert)), to = DateText(X509_get0_notAfter(cert));
  if (X509_cmp_time(X509_get0_notBefore(cert), &now) >= 0)
    return "złożono certyfikatem, który jest ważny dopiero od " + from + " (do " + to + ").";
  if (X509_cmp_time(X509_get0_notAfter(cert), &now) <= 0)
    return "złożono certyfikatem, który utracił ważność " + to + " (był ważny od " + from + ").";
  return std::string();
}

std::string SigningTimeProblem(X509* cert, time_t signingTime, time_t now) {
  // No signing time lies outside a validity that cannot be read: its dates are the fault.
  if (std::string unreadable = UnreadableValidity(cert); !unreadable.empty()) return unreadable;
  const int from = X509_cmp_time(X509_get0_notBefore(cert), &signingTime);
  const int to = X509_cmp_time(X509_get0_notAfter(cert), &signingTime);
  if (from >= 0 || to <= 0) return "podaje czas złożenia (SigningTime) spoza okresu ważności certyfikatu.";
  if (signingTime > now + kClockSkew) return "podaje czas złożenia (SigningTime) z przyszłości.";
  return std::string();
}

std::string MomentProblem(X509* cert, const SignerMoment& when, std::string* lapse, std::string* validTo) {
  if (lapse) lapse->clear();
  if (validTo) validTo->clear();
  if (!when.signingTime || when.validNow) {
    std::string problems = when.signingTime ? SigningTimeProblem(cert, *when.signingTime, when.now) : std::string();
    AddProblem(&problems, ValidityProblem(cert, when.now));
    return problems;
  }
  std::string problem = SigningTimeProblem(cert, *when.signingTime, when.now);
  // Valid when it signed, ended since: the signature stands on the time its signer states.
  time_t now = when.now;
  if (problem.empty() && X509_cmp_time(X509_get0_notAfter(cert), &now) <= 0) {
    const std::string to = DateText(X509_get0_notAfter(cert));
    if (lapse)
      *lapse = "złożono certyfikatem, który utracił ważność " + to +
               ", po czasie złożenia podanym w podpisie; ten czas (SigningTime) podaje sam podpisujący, nie "
               "potwierdza go znacznik czasu.";
    if (validTo) *validTo = to;
  }
  return problem;
}

std::string SigningProblem(X509* cert, const std::string& method, time_t now) {
  std::string problems = CertificateProblem(cert);
  AddProblem(&problems, MomentProblem(cert, SignerMoment{now, nullptr, true}));
  const AlgorithmRule* rule = RuleOf(AlgorithmPlace::kSignatureMethod, method);
  if (!rule || !rule->taken) AddProblem(&problems, "złożono algorytmem " + method + ", którego się nie przyjmuje.");
  return problems;
}

X509_STORE* SignerAuthorities(const std::string& file, std::string* error) {
  if (file.empty()) return nullptr;
  std::string pem;
  const std::string cannot = "Nie można odczytać zaufanych wystawców certyfikatów podpisu z pliku " + file + ". ";
  if (const int rc = ReadWholeFile(file, kMaxAuthoritiesBytes, &pem); rc != 0) {
    *error = cannot + WholeFileReadFailure(file, rc, kMaxAuthoritiesBytes);
    return nullptr;
  }
  // The thread's own, as the rest of a check is; the last used go last.
  thread_local std::vector<std::pair<std::string, X509StorePtr>> made;
  for (auto it = made.begin(); it != made.end(); ++it)
    if (it->first == pem) {
      std::rotate(it, it + 1, made.end());
      return made.back().second.get();
    }
  // A bare store: no default paths, nothing from the environment.
  ERR_clear_error();
  X509StorePtr store(X509_STORE_new());
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), int(pem.size())), &BIO_free);
  int count = 0;
  while (store && bio) {
    X509Ptr cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    if (!cert || X509_STORE_add_cert(store.get(), cert.get()) != 1) break;
    ++count;
  }
  // A certificate that cannot be read would leave out an authority the file was meant to name.
  if (const std::string broken = PemReadFailure(); !broken.empty()) {
    *error = cannot + "Certyfikatu nr " + std::to_string(count + 1) + " w pliku nie można odczytać: " + broken + ".";
    return nullptr;
  }
  if (count == 0) {
    *error = cannot + "Plik nie zawiera certyfikatów w formacie PEM.";
    return nullptr;
  }
  if (made.size() >= 4) made.erase(made.begin());
  made.emplace_back(std::move(pem), std::move(store));
  return made.back().second.get();
}

namespace {

// One fault OpenSSL found in a chain, at the certificate at (depth 0: the signer's), as the rest of a
// sentence "Podpis X ...".
std::string ChainFault(int error, int depth, X509* at) {
  const std::string whose = depth == 0 ? "który" : "którego wystawca (" + CommonName(X509_get_subject_name(at)) + ")";
  switch (error) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
      return "złożono certyfikatem, " + whose + " utracił ważność " + DateText(X509_get0_notAfter(at)) + ".";
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return "złożono certyfikatem, " + whose + " jest ważny dopiero od " + DateText(X509_get0_notBefore(at)) + ".";
    case X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD:
    case X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD:
      return "złożono certyfikatem, " + whose + " ma okres ważności, którego nie można odczytać.";
    // A chain that stops below the authorities leaves its last certificate's signature unchecked too.
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
      return "złożono certyfikatem, którego wystawca nie jest zaufany: " + CommonName(X509_get_issuer_name(at)) +
             " nie należy do zaufanych wystawców certyfikatów podpisu.";
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
      return "złożono certyfikatem, którego wystawca nie jest zaufany: " + CommonName(X509_get_subject_name(at)) +
             " nie należy do zaufanych wystawców certyfikatów podpisu.";
    // The chain reaches the configured authorities, and one of its certificates breaks a rule of chains.
    case X509_V_ERR_PATH_LENGTH_EXCEEDED:
      return "złożono certyfikatem, którego łańcuch jest dłuższy, niż pozwala ograniczenie długości ścieżki "
             "(pathLenConstraint) urzędu " +
             CommonName(X509_get_subject_name(at)) + ".";
    case X509_V_ERR_UNHANDLED_CRITICAL_EXTENSION:
      return "złożono certyfikatem, którego łańcuch zawiera certyfikat " + CommonName(X509_get_subject_name(at)) +
             " z krytycznym rozszerzeniem, którego się nie rozpoznaje.";
    case X509_V_ERR_INVALID_CA:
      return "złożono certyfikatem wystawionym przez " + CommonName(X509_get_subject_name(at)) +
             ", który nie jest urzędem certyfikacji (brak rozszerzenia basicConstraints CA).";
    case X509_V_ERR_KEYUSAGE_NO_CERTSIGN:
      return "złożono certyfikatem wystawionym przez " + CommonName(X509_get_subject_name(at)) +
             ", którego klucz nie służy do wystawiania certyfikatów (użycie klucza).";
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:
      return "złożono certyfikatem, którego podpis wystawcy się nie zgadza (certyfikat " +
             CommonName(X509_get_subject_name(at)) + ").";
    default:
      return "złożono certyfikatem, którego łańcuch do zaufanego wystawcy jest przerwany przy certyfikacie " +
             CommonName(X509_get_subject_name(at)) + ": " + X509_verify_cert_error_string(error) + ".";
  }
}

// The faults one verification of a chain found.
struct ChainFaults {
  std::string text;
  bool beyondIssuer = false;  // one of them is other than an issuer not found
};

bool IssuerNotFound(int error) {
  return error == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY || error == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT ||
         error == X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE;
}

// OpenSSL's verification callback: each fault is noted and the verification goes on, to find the others.
int NoteChainFault(int ok, X509_STORE_CTX* ctx) {
  const int error = X509_STORE_CTX_get_error(ctx);
  // The signer's own validity is its fitness, told by ValidityProblem whoever issued it.
  const bool signersValidity =
      X509_STORE_CTX_get_error_depth(ctx) == 0 &&
      (error == X509_V_ERR_CERT_HAS_EXPIRED || error == X509_V_ERR_CERT_NOT_YET_VALID ||
       error == X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD || error == X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD);
  if (!ok && !signersValidity) {
    X509* at = X509_STORE_CTX_get_current_cert(ctx);
    auto* faults = static_cast<ChainFaults*>(X509_STORE_CTX_get_app_data(ctx));
    AddProblem(&faults->text,
               ChainFault(error, X509_STORE_CTX_get_error_depth(ctx), at ? at : X509_STORE_CTX_get0_cert(ctx)));
    faults->beyondIssuer = faults->beyondIssuer || !IssuerNotFound(error);
  }
  return 1;
}

using StoreCtxPtr = std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)>;

// One verification of the certificate's chain to the store's authorities, every fault noted; partial: an
// authority of the store is an anchor even where it is not a root. Null when it cannot be made.
StoreCtxPtr VerifyChain(X509_STORE* store, X509* cert, STACK_OF(X509) * middle, bool partial, bool* verified,
                        ChainFaults* faults) {
  StoreCtxPtr ctx(X509_STORE_CTX_new(), &X509_STORE_CTX_free);
  if (!ctx || X509_STORE_CTX_init(ctx.get(), store, cert, middle) != 1) {
    ERR_clear_error();
    return StoreCtxPtr(nullptr, &X509_STORE_CTX_free);
  }
  X509_VERIFY_PARAM_set_depth(X509_STORE_CTX_get0_param(ctx.get()), 9);
  if (partial) X509_VERIFY_PARAM_set_flags(X509_STORE_CTX_get0_param(ctx.get()), X509_V_FLAG_PARTIAL_CHAIN);
  X509_STORE_CTX_set_app_data(ctx.get(), faults);
  X509_STORE_CTX_set_verify_cb(ctx.get(), &NoteChainFault);
  *verified = X509_verify_cert(ctx.get()) == 1;
  // A chain that does not hold leaves its reason in OpenSSL's queue; the context tells it.
  ERR_clear_error();
  if (!*verified && faults->text.empty()) {
    X509* at = X509_STORE_CTX_get_current_cert(ctx.get());
    AddProblem(&faults->text, ChainFault(X509_STORE_CTX_get_error(ctx.get()), X509_STORE_CTX_get_error_depth(ctx.get()),
                                         at ? at : cert));
    faults->beyondIssuer = faults->beyondIssuer || !IssuerNotFound(X509_STORE_CTX_get_error(ctx.get()));
  }
  return ctx;
}

}  // namespace

std::string DistrustOf(X509_STORE* store, X509* cert, const std::vector<X509Ptr>& others) {
  if (!store)
    return "złożono certyfikatem, którego wystawca nie jest zaufany: nie wskazano zaufanych wystawców certyfikatów "
           "podpisu.";
  std::unique_ptr<STACK_OF(X509), X509StackFree> middle(sk_X509_new_null());
  bool ok = middle != nullptr;
  for (const X509Ptr& other : others) ok = ok && sk_X509_push(middle.get(), other.get()) > 0;
  // Every fault of the chain, not only the first: the certificate is vouched for only when none is found and
  // the verification holds. The chain is built to a root where one is configured, so that each of its
  // authorities is held to the rules of chains; a configured authority is an anchor whether it is a root or an
  // intermediate (qualified certificates are issued by intermediates, which an office may trust alone).
  bool verified = false;
  ChainFaults found;
  StoreCtxPtr ctx = ok ? VerifyChain(store, cert, middle.get(), false, &verified, &found)
                       : StoreCtxPtr(nullptr, &X509_STORE_CTX_free);
  // The callback lets the verification go on past each fault: faults, not its result, tell.
  if (ctx && !found.text.empty() && !found.beyondIssuer) {
    ChainFaults partial;
    StoreCtxPtr anchored = VerifyChain(store, cert, middle.get(), true, &verified, &partial);
    if (anchored) {
      ctx = std::move(anchored);
      found = partial;
    }
  }
  if (!ctx) {
    ERR_clear_error();
    return "nie może zostać sprawdzony: nie udało się przygotować sprawdzenia certyfikatu.";
  }
  std::string faults = found.text;
  STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(ctx.get());
  // An anchor is an authority: a signer's own certificate given among the authorities vouches for nobody,
  // itself included, unless it is its own issuer (as it was before intermediates were anchors).
  if (faults.empty() && sk_X509_num(chain) == 1 && X509_check_issued(cert, cert) != X509_V_OK)
    AddProblem(&faults,
               "złożono certyfikatem, którego wystawca nie jest zaufany: " + CommonName(X509_get_issuer_name(cert)) +
                   " nie należy do zaufanych wystawców certyfikatów podpisu.");
  // The leaf's own usage is a rule of its certificate; an authority above it vouches only for what its
  // extended key usage allows.
  for (int i = 1; i < sk_X509_num(chain); ++i) {
    X509* authority = sk_X509_value(chain, i);
    if ((X509_get_extension_flags(authority) & EXFLAG_XKUSAGE) && !SignsDocuments(authority))
      AddProblem(&faults, "złożono certyfikatem wystawionym przez urząd " +
                              CommonName(X509_get_subject_name(authority)) +
                              ", który nie wystawia certyfikatów do podpisywania dokumentów (rozszerzone użycie "
                              "klucza).");
  }
  return faults;
}

}  // namespace esf::connector
