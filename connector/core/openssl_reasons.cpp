// OpenSSL's first queued error, in its own words or said for a person.
#include <openssl/asn1err.h>
#include <openssl/err.h>
#include <openssl/evperr.h>
#include <openssl/pemerr.h>
#include <openssl/pkcs12err.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "connector/core/key_pairs.h"

namespace esf::connector {
namespace {

// ERR_get_error removes the oldest entry and returns its packed code, or 0 when the queue is
// empty. Clearing the rest keeps leftovers of this failure from being read as the cause of a later
// one. Since both public functions read through here, only the first one called after a failure
// gets its reason; the second returns "".
unsigned long TakeFirst() {
  const unsigned long first = ERR_get_error();
  ERR_clear_error();
  return first;
}

std::string SystemReason(int code) {
  switch (code) {
    case ENOENT:
      return "plik nie istnieje";
    case EACCES:
    case EPERM:
      return "brak uprawnień do odczytu pliku";
    case EISDIR:
      return "wskazano folder, a nie plik";
    default:
      return "system nie pozwolił odczytać pliku";
  }
}

}  // namespace

std::string OpenSslLibraryText() {
  const unsigned long first = TakeFirst();
  if (!first) return std::string();
  // A system error carries an errno value in place of a library reason, so its text comes from
  // strerror.
  if (ERR_SYSTEM_ERROR(first)) return std::strerror(int(ERR_GET_REASON(first)));
  char text[256];
  ERR_error_string_n(first, text, sizeof text);
  // "error:CODE:library:function:reason": the reason, and the library that gave it.
  const char* reason = ERR_reason_error_string(first);
  const char* library = ERR_lib_error_string(first);
  // Not every code has a reason string; the full formatted text, with the code in it, then stands
  // in.
  if (!reason) return text;
  // A wrong PKCS#12 password, for example, gives "mac verify failure (PKCS12 routines)".
  return std::string(reason) + (library ? " (" + std::string(library) + ")" : std::string());
}

std::string OpenSslReason() {
  const unsigned long first = TakeFirst();
  if (!first) return std::string();
  const int reason = ERR_GET_REASON(first);
  // Tested before the switch, where a system error would match no case and get the default
  // wording.
  if (ERR_SYSTEM_ERROR(first)) return SystemReason(reason);
  // Reason numbers are mostly unique only within one library, so the library is settled before a
  // reason is compared.
  switch (ERR_GET_LIB(first)) {
    case ERR_LIB_PKCS12:
      // The MAC is keyed from the password and covers the contents, so a wrong password and
      // altered bytes fail alike.
      return reason == PKCS12_R_MAC_VERIFY_FAILURE ? "hasło jest nieprawidłowe albo plik jest uszkodzony"
                                                   : "plik PKCS#12 jest uszkodzony";
    case ERR_LIB_PEM:
      if (reason == PEM_R_BAD_DECRYPT || reason == PEM_R_BAD_PASSWORD_READ) return "hasło jest nieprawidłowe";
      if (reason == PEM_R_NO_START_LINE) return "brak bloku w formacie PEM";
      return "zapis w formacie PEM jest uszkodzony";
    case ERR_LIB_ASN1:
      return "dane są uszkodzone: nie mają postaci ASN.1 (DER)";
    case ERR_LIB_EVP:
      if (reason == EVP_R_BAD_DECRYPT) return "hasło jest nieprawidłowe albo dane są uszkodzone";
      if (reason == EVP_R_UNSUPPORTED_ALGORITHM || reason == EVP_R_UNSUPPORTED_PRIVATE_KEY_ALGORITHM ||
          reason == EVP_R_UNSUPPORTED_CIPHER)
        return "algorytm nie jest obsługiwany";
      return "klucza nie można użyć";
    case ERR_LIB_X509:
    case ERR_LIB_X509V3:
      return "certyfikat jest uszkodzony";
    case ERR_LIB_EC:
      return "klucz na krzywej eliptycznej jest uszkodzony albo jego krzywa nie jest obsługiwana";
    case ERR_LIB_RSA:
      return "klucz RSA jest uszkodzony";
    case ERR_LIB_OSSL_DECODER:
    case ERR_LIB_OSSL_STORE:
      return "nie rozpoznano formatu klucza ani certyfikatu";
    case ERR_LIB_PROV:
      return "algorytm nie jest obsługiwany albo dane są uszkodzone";
    default:
      return "dane kryptograficzne są uszkodzone albo nieobsługiwane";
  }
}

}  // namespace esf::connector
