// A certificate made for the tests and the benchmarks: by the tests' authority or self-signed, for the use
// given.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509v3.h>

#include <stdexcept>
#include <string>

#include "connector/core/key_pairs.h"
#include "tests/connector/test_pki.h"

namespace connector_test {

// Turns value, written in the syntax of openssl's configuration files, into an extension and
// appends it to cert. The context names issuer and subject because values such as "hash" and
// "keyid" are worked out from those certificates, so cert needs its public key before this is
// called. X509_add_ext stores a copy, hence the free afterwards.
inline void Extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) throw std::runtime_error("extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A certificate for key, issued by issuer (null: self-signed) and signed with issuerKey. Its validity
// starts years back, so that tests may pin the clock to a date of theirs and sign then.
inline esf::connector::X509Ptr Certificate(const std::string& commonName, EVP_PKEY* key, X509* issuer,
                                           EVP_PKEY* issuerKey, long serial, const CertificateUse& use,
                                           const char* altName = nullptr) {
  esf::connector::X509Ptr cert(X509_new());
  // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // The offset is in seconds from now: the default of -1825 days gives -157680000.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), 3600L * 24 * use.validFromDays);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600L * 24 * use.validToDays);
  const auto day = [](ASN1_TIME* at, const char* date) {
    std::string digits;
    for (char c : std::string(date))
      if (c != '-') digits += c;
    // "2024-01-31" becomes "20240131000000Z", midnight UTC. The call parses the text and stores it
    // in the form X.509 asks for, so a malformed or impossible date throws here.
    if (!ASN1_TIME_set_string_X509(at, (digits + "000000Z").c_str()))
      throw std::runtime_error("date " + std::string(date));
  };
  if (use.validFrom) day(X509_getm_notBefore(cert.get()), use.validFrom);
  if (use.validTo) day(X509_getm_notAfter(cert.get()), use.validTo);
  // Raw text goes in last and so wins over both the day offsets and the dates. Only the bytes are
  // replaced: the field keeps the time type set above, and nothing parses the text.
  if (use.rawValidFrom) ASN1_STRING_set(X509_getm_notBefore(cert.get()), use.rawValidFrom, -1);
  if (use.rawValidTo) ASN1_STRING_set(X509_getm_notAfter(cert.get()), use.rawValidTo, -1);
  X509_set_pubkey(cert.get(), key);
  // This points into the certificate, so the entries added below change its subject directly. They
  // must be in place before a self-signed certificate copies the name as its issuer.
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "C", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("PL"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                             -1, 0);
  X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
  X509* signer = issuer ? issuer : cert.get();
  // A pathLength of 0 gives "critical,CA:TRUE,pathlen:0", an authority that may issue signers but
  // no further authorities; a negative one leaves the limit out.
  const std::string constraints = !use.ca              ? "CA:FALSE"
                                  : use.pathLength < 0 ? "critical,CA:TRUE"
                                                       : "critical,CA:TRUE,pathlen:" + std::to_string(use.pathLength);
  Extension(cert.get(), signer, NID_basic_constraints, constraints.c_str());
  const std::string keyUsage = use.keyUsage ? use.keyUsage
                               : use.ca     ? "critical,keyCertSign,cRLSign"
                                            : "critical,digitalSignature,nonRepudiation";
  Extension(cert.get(), signer, NID_key_usage, keyUsage.c_str());
  if (use.extendedKeyUsage) Extension(cert.get(), signer, NID_ext_key_usage, use.extendedKeyUsage);
  Extension(cert.get(), signer, NID_subject_key_identifier, "hash");
  // The identifier is taken from the issuer's subject key identifier, which certificates made here
  // carry.
  if (issuer) Extension(cert.get(), signer, NID_authority_key_identifier, "keyid");
  if (altName) Extension(cert.get(), signer, NID_subject_alt_name, altName);
  if (use.unknownCriticalExtension) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, signer, cert.get(), nullptr, nullptr, 0);
    // Built apart from Extension because that takes a NID, while this one is given by its dotted
    // identifier and a generic ASN.1 value.
    X509_EXTENSION* ext = X509V3_EXT_nconf(nullptr, &ctx, "1.3.6.1.4.1.99999.1", "critical,ASN1:NULL");
    if (!ext) throw std::runtime_error("extension");
    X509_add_ext(cert.get(), ext, -1);
    X509_EXTENSION_free(ext);
  }
  // Signing comes last because the signature covers all the fields and extensions above; a later
  // change would invalidate it.
  if (!X509_sign(cert.get(), issuerKey, EVP_sha256())) throw std::runtime_error("sign");
  return cert;
}

}  // namespace connector_test
