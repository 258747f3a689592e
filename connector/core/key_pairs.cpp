#include "connector/core/key_pairs.h"

#include <dirent.h>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string_view>

#include "platform/base/text_util.h"
#include "platform/base/whole_file.h"

namespace esf::connector {
namespace {

constexpr size_t kMaxKeyFile = 1024 * 1024;

struct BioFree {
  void operator()(BIO* p) const { BIO_free(p); }
};
struct Pkcs12Free {
  void operator()(PKCS12* p) const { PKCS12_free(p); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;
using Pkcs12Ptr = std::unique_ptr<PKCS12, Pkcs12Free>;

// Keeps a password in memory for one attempt and wipes it afterwards.
class Secret {
 public:
  Secret() = default;
  ~Secret() { Wipe(); }
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  std::string* get() { return &text_; }
  const char* c_str() const { return text_.c_str(); }
  void Wipe() {
    if (!text_.empty()) OPENSSL_cleanse(text_.data(), text_.size());
    text_.clear();
  }

 private:
  std::string text_;
};

enum class Kind { None, Pem, Pkcs12 };

Kind KindOf(const std::string& file) {
  const size_t dot = file.rfind('.');
  if (dot == std::string::npos) return Kind::None;
  std::string ext = file.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (ext == "pem") return Kind::Pem;
  if (ext == "p12" || ext == "pfx") return Kind::Pkcs12;
  return Kind::None;
}

std::string Join(const std::string& folder, const std::string& file) {
  return folder.empty() || folder.back() == '/' ? folder + file : folder + "/" + file;
}

// Every certificate of a PEM file, in its order.
std::vector<X509Ptr> PemCertificates(const std::string& bytes) {
  std::vector<X509Ptr> all;
  BioPtr bio(BIO_new_mem_buf(bytes.data(), int(bytes.size())));
  for (X509Ptr cert; bio && (cert.reset(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)), cert);)
    all.push_back(std::move(cert));
  return all;
}

// Where the certificates that issued none of the others stand among a file's: the pair's own is one of them
// (its authorities may come before it, in any order).
std::vector<size_t> EndCertificatesAt(const std::vector<X509Ptr>& all) {
  std::vector<size_t> ends;
  for (size_t i = 0; i < all.size(); ++i) {
    bool issuer = false;
    for (size_t j = 0; j < all.size() && !issuer; ++j)
      issuer = j != i && X509_cmp(all[i].get(), all[j].get()) != 0 &&
               X509_check_issued(all[i].get(), all[j].get()) == X509_V_OK;
    if (!issuer) ends.push_back(i);
  }
  return ends;
}

// Where the pair's own certificate stands when no key tells it: the first that issued none of the others; -1
// with none.
int PairCertificateAt(const std::vector<X509Ptr>& all) {
  const std::vector<size_t> ends = EndCertificatesAt(all);
  return !ends.empty() ? int(ends.front()) : all.empty() ? -1 : 0;
}

Pkcs12Ptr ReadPkcs12(const std::string& bytes) {
  BioPtr bio(BIO_new_mem_buf(bytes.data(), int(bytes.size())));
  return Pkcs12Ptr(bio ? d2i_PKCS12_bio(bio.get(), nullptr) : nullptr);
}

// The password that opens a PKCS#12 file without asking: none at all, or the empty one.
[[nodiscard]] bool OpensWithoutPassword(PKCS12* p12, const char** password) {
  if (!PKCS12_mac_present(p12)) {
    *password = "";
    return true;
  }
  if (PKCS12_verify_mac(p12, "", 0)) {
    *password = "";
    return true;
  }
  if (PKCS12_verify_mac(p12, nullptr, 0)) {
    *password = nullptr;
    return true;
  }
  return false;
}

// The first certificate kept unencrypted in a PKCS#12 file (many keep only the key encrypted).
X509Ptr PlainPkcs12Certificate(PKCS12* p12) {
  STACK_OF(PKCS7)* safes = PKCS12_unpack_authsafes(p12);
  if (!safes) return nullptr;
  X509Ptr found;
  for (int i = 0; i < sk_PKCS7_num(safes) && !found; ++i) {
    PKCS7* safe = sk_PKCS7_value(safes, i);
    if (OBJ_obj2nid(safe->type) != NID_pkcs7_data) continue;
    STACK_OF(PKCS12_SAFEBAG)* bags = PKCS12_unpack_p7data(safe);
    if (!bags) continue;
    for (int j = 0; j < sk_PKCS12_SAFEBAG_num(bags) && !found; ++j) {
      const PKCS12_SAFEBAG* bag = sk_PKCS12_SAFEBAG_value(bags, j);
      if (PKCS12_SAFEBAG_get_nid(bag) == NID_certBag && PKCS12_SAFEBAG_get_bag_nid(bag) == NID_x509Certificate)
        found.reset(PKCS12_SAFEBAG_get1_cert(bag));
    }
    sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
  }
  sk_PKCS7_pop_free(safes, PKCS7_free);
  return found;
}

// Of the other certificates of a key file, those that issued the pair's certificate, from its issuer up to
// (not including) a root, each once: the file's order and what else it holds do not matter.
void ChainOf(KeyPair* pair, std::vector<X509Ptr> others) {
  pair->chain.clear();
  X509* below = pair->certificate.get();
  while (below && pair->chain.size() < others.size()) {
    X509* issuer = nullptr;
    for (X509Ptr& other : others)
      if (other && X509_cmp(other.get(), below) != 0 && X509_check_issued(other.get(), below) == X509_V_OK) {
        // A root is the reader's to trust, never the signature's to bring.
        if (X509_check_issued(other.get(), other.get()) == X509_V_OK) break;
        pair->chain.push_back(std::move(other));
        issuer = pair->chain.back().get();
        break;
      }
    below = issuer;
  }
  // A certificate checked against another that does not issue it leaves its reason in the queue.
  ERR_clear_error();
}

// The keys and certificates of a PKCS#12 file's bags, in its order; false when a bag cannot be opened.
[[nodiscard]] bool Pkcs12Contents(PKCS12* p12, const char* password, std::vector<EvpKeyPtr>* keys,
                                  std::vector<X509Ptr>* certs) {
  STACK_OF(PKCS7)* safes = PKCS12_unpack_authsafes(p12);
  bool ok = safes != nullptr;
  for (int i = 0; ok && i < sk_PKCS7_num(safes); ++i) {
    PKCS7* safe = sk_PKCS7_value(safes, i);
    const int type = OBJ_obj2nid(safe->type);
    STACK_OF(PKCS12_SAFEBAG)* bags = type == NID_pkcs7_data        ? PKCS12_unpack_p7data(safe)
                                     : type == NID_pkcs7_encrypted ? PKCS12_unpack_p7encdata(safe, password, -1)
                                                                   : nullptr;
    ok = bags != nullptr;
    for (int j = 0; ok && j < sk_PKCS12_SAFEBAG_num(bags); ++j) {
      const PKCS12_SAFEBAG* bag = sk_PKCS12_SAFEBAG_value(bags, j);
      switch (PKCS12_SAFEBAG_get_nid(bag)) {
        case NID_keyBag:
          keys->emplace_back(EVP_PKCS82PKEY(PKCS12_SAFEBAG_get0_p8inf(bag)));
          break;
        case NID_pkcs8ShroudedKeyBag: {
          PKCS8_PRIV_KEY_INFO* info = PKCS12_decrypt_skey(bag, password, -1);
          keys->emplace_back(info ? EVP_PKCS82PKEY(info) : nullptr);
          PKCS8_PRIV_KEY_INFO_free(info);
          break;
        }
        case NID_certBag:
          if (PKCS12_SAFEBAG_get_bag_nid(bag) == NID_x509Certificate)
            certs->emplace_back(PKCS12_SAFEBAG_get1_cert(bag));
          break;
        default:
          break;
      }
    }
    sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
  }
  sk_PKCS7_pop_free(safes, PKCS7_free);
  return ok;
}

// The pair of a PKCS#12 file whose first key matches none of its certificates (OpenSSL's parser takes the first
// key alone): the first of its keys that matches one, and the other certificates.
[[nodiscard]] bool Pkcs12PairOfAnyKey(PKCS12* p12, const char* password, KeyPair* pair, std::vector<X509Ptr>* others) {
  std::vector<EvpKeyPtr> keys;
  std::vector<X509Ptr> certs;
  if (!Pkcs12Contents(p12, password, &keys, &certs)) return false;
  for (EvpKeyPtr& key : keys)
    for (size_t i = 0; key && i < certs.size(); ++i)
      if (certs[i] && X509_check_private_key(certs[i].get(), key.get()) == 1) {
        // The keys and certificates checked before the match left their reasons in the queue.
        ERR_clear_error();
        pair->key = std::move(key);
        pair->certificate = std::move(certs[i]);
        for (X509Ptr& other : certs)
          if (other) others->push_back(std::move(other));
        return true;
      }
  return false;
}

[[nodiscard]] bool ParsePkcs12(PKCS12* p12, const char* password, KeyPair* pair) {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  STACK_OF(X509)* chain = nullptr;
  const bool ok = PKCS12_parse(p12, password, &key, &cert, &chain) == 1;
  std::vector<X509Ptr> others;
  for (int i = 0; chain && i < sk_X509_num(chain); ++i) others.emplace_back(X509_dup(sk_X509_value(chain, i)));
  sk_X509_pop_free(chain, X509_free);
  pair->key.reset(key);
  pair->certificate.reset(cert);
  // A key that matched none of the certificates may be a second key beside the pair's own.
  if (ok && key && !cert) {
    others.clear();
    KeyPair found;
    if (Pkcs12PairOfAnyKey(p12, password, &found, &others)) *pair = std::move(found);
  }
  if (ok && pair->certificate) ChainOf(pair, std::move(others));
  return ok && pair->key && pair->certificate;
}

struct PemPasswordState {
  const char* password = nullptr;  // null: the key turned out to need one
  bool asked = false;
};

int PemPasswordCallback(char* buffer, int size, int, void* user) {
  auto* state = static_cast<PemPasswordState*>(user);
  state->asked = true;
  if (!state->password) return -1;
  const int n = int(std::strlen(state->password));
  if (n > size) return -1;
  std::memcpy(buffer, state->password, size_t(n));
  return n;
}

// The private keys' blocks of a PEM file, each from its BEGIN line to its END line, in the file's order; the
// whole text when it has none (OpenSSL then says why). Read from the text before it, an encrypted EC key comes
// out of OpenSSL's decoders a key that cannot sign: each key is read alone, as a file that gives it first is.
std::vector<std::string_view> PemKeyBlocks(std::string_view bytes) {
  constexpr std::string_view kBegin = "-----BEGIN ", kLabelEnd = "PRIVATE KEY-----";
  std::vector<std::string_view> blocks;
  for (size_t at = bytes.find(kBegin); at != std::string_view::npos; at = bytes.find(kBegin, at + 1)) {
    if (at > 0 && bytes[at - 1] != '\n') continue;
    const size_t line = bytes.find('\n', at);
    std::string_view begin = bytes.substr(at, line == std::string_view::npos ? line : line - at);
    // A file kept on Windows ends its lines with CR LF.
    if (!begin.empty() && begin.back() == '\r') begin.remove_suffix(1);
    const std::string_view label = begin.substr(kBegin.size());
    if (label.size() < kLabelEnd.size() || label.substr(label.size() - kLabelEnd.size()) != kLabelEnd) continue;
    const std::string end = "-----END " + std::string(label);
    const size_t last = bytes.find(end, at);
    if (last == std::string_view::npos) break;
    blocks.push_back(bytes.substr(at, last + end.size() - at));
    at = last;
  }
  if (blocks.empty()) blocks.push_back(bytes);
  return blocks;
}

EvpKeyPtr PemKey(std::string_view block, const char* password, bool* needsPassword) {
  BioPtr bio(BIO_new_mem_buf(block.data(), int(block.size())));
  PemPasswordState state{password};
  EvpKeyPtr key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, &PemPasswordCallback, &state) : nullptr);
  *needsPassword = !key && state.asked;
  return key;
}

// The pair of a PEM file: the first of its keys that matches one of its certificates, whatever else the file
// holds (another signer's certificate, a second key, its authorities) and in whatever order; *at is that
// certificate's place among certs. Without a match, the first key read (at -1), which the caller refuses as not
// matching. needsPassword: a key stayed unread for want of the password (or the right one).
EvpKeyPtr PemPairKey(const std::string& bytes, const std::vector<X509Ptr>& certs, const char* password,
                     bool* needsPassword, int* at) {
  *needsPassword = false;
  *at = -1;
  EvpKeyPtr first;
  for (std::string_view block : PemKeyBlocks(bytes)) {
    bool locked = false;
    EvpKeyPtr key = PemKey(block, password, &locked);
    *needsPassword = *needsPassword || locked;
    if (!key) continue;
    for (size_t i = 0; i < certs.size(); ++i)
      if (X509_check_private_key(certs[i].get(), key.get()) == 1) {
        // The keys and certificates checked before the match left their reasons in the queue.
        ERR_clear_error();
        *needsPassword = false;
        *at = int(i);
        return key;
      }
    if (!first) first = std::move(key);
  }
  // A key that matched no certificate leaves its reason in the queue; so does a block that is no key, which
  // is told only when no key was read at all.
  if (first) ERR_clear_error();
  return first;
}

// Why a file stays closed when the person gives no password: after a wrong one, that it was wrong.
std::string Refused(const std::string& file, int attempt) {
  return attempt > 0 ? "Nieprawidłowe hasło klucza z pliku " + file + "."
                     : "Nie podano hasła klucza z pliku " + file + ".";
}

// Opens one file: without a password first, then asking for it up to three times.
[[nodiscard]] bool OpenFile(const std::string& folder, const std::string& file, const PasswordPrompt& prompt,
                            KeyPair* pair, std::string* error) {
  std::string bytes;
  if (const int rc = ReadWholeFile(Join(folder, file), kMaxKeyFile, &bytes); rc != 0) {
    *error = WholeFileReadFailure(Join(folder, file), rc, kMaxKeyFile);
    return false;
  }
  // OpenSSL's decoders read errors left by earlier work as their own and fall back to legacy keys.
  ERR_clear_error();
  const Kind kind = KindOf(file);
  Secret password;
  bool needsPassword = false;
  std::vector<X509Ptr> pemCertificates;
  if (kind == Kind::Pem) {
    pemCertificates = PemCertificates(bytes);
    if (pemCertificates.empty()) {
      const std::string reason = PemReadFailure();
      *error = "Plik " + file + " nie zawiera certyfikatu" + (reason.empty() ? "." : ": " + reason + ".");
      return false;
    }
    // The end of the file (or a block that is no certificate) stopped the reading of certificates.
    ERR_clear_error();
    int at = -1;
    pair->key = PemPairKey(bytes, pemCertificates, nullptr, &needsPassword, &at);
    // A key that matched none may be another's beside the pair's own, which the password opens.
    for (int attempt = 0; at < 0 && needsPassword && attempt < 3; ++attempt) {
      password.Wipe();
      if (!prompt || !prompt(file, attempt > 0, password.get())) {
        *error = Refused(file, attempt);
        return false;
      }
      pair->key = PemPairKey(bytes, pemCertificates, password.c_str(), &needsPassword, &at);
    }
    // A key still locked after the attempts: the password was wrong, whatever other key the file holds.
    if (at < 0 && needsPassword) pair->key.reset();
    // Without a key that matches, the certificate the file gives as the pair's is the one it does not match.
    if (at < 0) at = PairCertificateAt(pemCertificates);
    pair->certificate = std::move(pemCertificates[size_t(at)]);
    pemCertificates.erase(pemCertificates.begin() + at);
  } else if (kind == Kind::Pkcs12) {
    Pkcs12Ptr p12 = ReadPkcs12(bytes);
    if (!p12) {
      const std::string reason = OpenSslReason();
      *error = "Plik " + file + " nie jest poprawnym plikiem PKCS#12" + (reason.empty() ? "." : ": " + reason + ".");
      return false;
    }
    // Older exporters encrypt with ciphers OpenSSL keeps in its legacy provider. Without it the file
    // fails below with OpenSSL's reason.
    (void)LoadLegacyCiphers();
    const char* open = nullptr;
    // A password is wrong only when the MAC says so; any other failure to read is OpenSSL's, with its reason.
    const auto parse = [&](const char* with) {
      if (ParsePkcs12(p12.get(), with, pair)) return true;
      const std::string reason = OpenSslReason();
      *error = "Nie można odczytać klucza z pliku " + file + (reason.empty() ? "." : ": " + reason + ".");
      return false;
    };
    if (OpensWithoutPassword(p12.get(), &open)) {
      if (!parse(open)) return false;
    } else {
      needsPassword = true;
      for (int attempt = 0; !pair->key && attempt < 3; ++attempt) {
        password.Wipe();
        if (!prompt || !prompt(file, attempt > 0, password.get())) {
          *error = Refused(file, attempt);
          return false;
        }
        if (!PKCS12_verify_mac(p12.get(), password.c_str(), -1)) {
          // The MAC that does not hold leaves its reason in the queue: it is the wrong password.
          ERR_clear_error();
          continue;
        }
        if (!parse(password.c_str())) return false;
      }
    }
  } else {
    *error = "Plik " + file + " nie jest plikiem klucza (*.p12, *.pfx, *.pem).";
    return false;
  }
  if (!pair->key || !pair->certificate) {
    const std::string reason = needsPassword ? std::string() : PemReadFailure();
    *error = needsPassword ? "Nieprawidłowe hasło klucza z pliku " + file + "."
                           : "Plik " + file + " nie zawiera klucza prywatnego i certyfikatu" +
                                 (reason.empty() ? "." : ": " + reason + ".");
    ERR_clear_error();
    return false;
  }
  if (X509_check_private_key(pair->certificate.get(), pair->key.get()) != 1) {
    ERR_clear_error();
    *error = "Klucz prywatny z pliku " + file + " nie pasuje do certyfikatu.";
    return false;
  }
  if (kind == Kind::Pem) ChainOf(pair, std::move(pemCertificates));
  return true;
}

}  // namespace

std::string PemReadFailure() {
  const unsigned long last = ERR_peek_last_error();
  if (ERR_GET_LIB(last) == ERR_LIB_PEM && ERR_GET_REASON(last) == PEM_R_NO_START_LINE) ERR_clear_error();
  return OpenSslReason();
}

namespace {
OSSL_PROVIDER* defaultProvider = nullptr;
OSSL_PROVIDER* legacyProvider = nullptr;

// Before OpenSSL's own clean-up at exit (registered earlier, so run later), which leaves a provider
// loaded by name half freed.
void UnloadProviders() {
  if (legacyProvider) (void)OSSL_PROVIDER_unload(legacyProvider);  // at exit: nothing to tell of a failure
  if (defaultProvider) (void)OSSL_PROVIDER_unload(defaultProvider);
  legacyProvider = defaultProvider = nullptr;
}
}  // namespace

bool LoadLegacyCiphers() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Loading one provider by name keeps OpenSSL from loading its default one by itself: both are loaded.
    defaultProvider = OSSL_PROVIDER_load(nullptr, "default");
    legacyProvider = defaultProvider ? OSSL_PROVIDER_load(nullptr, "legacy") : nullptr;
    // A provider that is not installed leaves its reason in the queue; the file that needs it tells its own.
    ERR_clear_error();
    std::atexit(&UnloadProviders);
  });
  return legacyProvider != nullptr;
}

std::string Thumbprint(X509* certificate) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!X509_digest(certificate, EVP_sha1(), digest, &length)) return "";
  return HexOf(digest, length, true);
}

std::string DateText(const ASN1_TIME* time) {
  struct tm tm {};
  if (!time || ASN1_TIME_to_tm(time, &tm) != 1) return "";
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
  return text;
}

std::string CommonName(X509_NAME* name) {
  if (!name) return "";
  const int index = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
  if (index >= 0) {
    unsigned char* utf8 = nullptr;
    const int n = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index)));
    if (n >= 0) {
      std::string text(reinterpret_cast<char*>(utf8), size_t(n));
      OPENSSL_free(utf8);
      return text;
    }
  }
  // A name that cannot be printed is shown as none: the key pair is still told by its thumbprint.
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB) < 0) return "";
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio.get(), &data);
  return data && n > 0 ? std::string(data, size_t(n)) : std::string();
}

bool ListKeyPairs(const std::string& folder, std::vector<KeyPairEntry>* entries, std::string* error) {
  entries->clear();
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) {
    *error = "Nie można odczytać folderu certyfikatów " + folder + ".";
    return false;
  }
  std::vector<std::string> files;
  while (const dirent* e = ::readdir(dir))
    if (e->d_name[0] != '.' && KindOf(e->d_name) != Kind::None) files.emplace_back(e->d_name);
  ::closedir(dir);
  std::sort(files.begin(), files.end());
  for (const std::string& file : files) {
    std::string bytes;
    // A file of the folder that cannot be read holds no certificate to offer.
    if (ReadWholeFile(Join(folder, file), kMaxKeyFile, &bytes) != 0) continue;
    X509Ptr cert;
    ERR_clear_error();
    if (KindOf(file) == Kind::Pem) {
      std::vector<X509Ptr> all = PemCertificates(bytes);
      // The end of the file stopped the reading; the first read that failed is the one PemReadFailure tells.
      if (!all.empty()) ERR_clear_error();
      bool needsPassword = false;
      int at = -1;
      // The certificate of a key that opens without a password; of one that needs it, the file's only candidate.
      // Among several, the password tells which: the file is offered as one whose certificate it protects.
      if (!all.empty()) (void)PemPairKey(bytes, all, nullptr, &needsPassword, &at);  // the key only tells which
      ERR_clear_error();
      if (at < 0 && needsPassword && EndCertificatesAt(all).size() > 1) {
        entries->push_back({file, "", "", "", "", ""});
        continue;
      }
      if (at < 0) at = PairCertificateAt(all);
      if (at >= 0) cert = std::move(all[size_t(at)]);
    } else if (Pkcs12Ptr p12 = ReadPkcs12(bytes); !p12) {
      // A damaged key file is shown with why, not left out: the person looks for the key it holds.
      const std::string reason = OpenSslReason();
      entries->push_back({file, "", "", "", "", reason.empty() ? "nie jest poprawnym plikiem PKCS#12" : reason});
      continue;
    } else {
      KeyPair pair;
      const char* open = nullptr;
      if (OpensWithoutPassword(p12.get(), &open) && ParsePkcs12(p12.get(), open, &pair))
        cert = std::move(pair.certificate);
      else
        cert = PlainPkcs12Certificate(p12.get());
      if (!cert) {
        entries->push_back({file, "", "", "", "", ""});
        continue;
      }
    }
    if (!cert) continue;  // not a key file after all
    entries->push_back({file, Thumbprint(cert.get()), CommonName(X509_get_subject_name(cert.get())),
                        CommonName(X509_get_issuer_name(cert.get())), DateText(X509_get0_notAfter(cert.get())), ""});
  }
  return true;
}

// Which protected file holds a certificate, once it was opened in this process: so that a later
// search asks for that file's password only. Nothing secret is kept.
std::map<std::pair<std::string, std::string>, std::string>& OpenedFiles() {
  static std::map<std::pair<std::string, std::string>, std::string> files;
  return files;
}

[[nodiscard]] bool OpenKeyPair(const std::string& folder, const std::string& file, const PasswordPrompt& prompt,
                               KeyPair* pair, std::string* error) {
  *pair = KeyPair();
  if (!OpenFile(folder, file, prompt, pair, error)) return false;
  OpenedFiles()[{folder, Thumbprint(pair->certificate.get())}] = file;
  return true;
}

bool FindKeyPair(const std::string& folder, const std::string& thumbprint, const PasswordPrompt& prompt, KeyPair* pair,
                 std::string* error) {
  std::vector<KeyPairEntry> entries;
  if (!ListKeyPairs(folder, &entries, error)) return false;
  for (const KeyPairEntry& e : entries)
    if (!e.thumbprint.empty() && e.thumbprint == thumbprint) return OpenKeyPair(folder, e.file, prompt, pair, error);
  // A file whose certificate shows only with its password may hold it: the one that did before first.
  // When that one stays closed and no other holds it, its reason (no password, a wrong one) is the answer.
  const auto known = OpenedFiles().find({folder, thumbprint});
  std::string knownError;
  if (known != OpenedFiles().end()) {
    KeyPair candidate;
    if (OpenKeyPair(folder, known->second, prompt, &candidate, &knownError) &&
        Thumbprint(candidate.certificate.get()) == thumbprint) {
      *pair = std::move(candidate);
      return true;
    }
  }
  for (const KeyPairEntry& e : entries) {
    if (!e.thumbprint.empty() || !e.unreadable.empty() || (known != OpenedFiles().end() && e.file == known->second))
      continue;
    KeyPair candidate;
    std::string ignored;
    if (OpenKeyPair(folder, e.file, prompt, &candidate, &ignored) &&
        Thumbprint(candidate.certificate.get()) == thumbprint) {
      *pair = std::move(candidate);
      return true;
    }
  }
  *error = knownError.empty() ? "Nie znaleziono certyfikatu " + thumbprint + " w folderze " + folder + "." : knownError;
  return false;
}

namespace {
struct KeptChoice {
  std::string folder, thumbprint;
  ChosenKey key;
};
KeptChoice& Kept() {
  static KeptChoice kept;
  return kept;
}
}  // namespace

void KeepChosenKey(const std::string& folder, const std::string& thumbprint, const std::string& file, KeyPair pair) {
  KeptChoice& kept = Kept();
  kept.folder = folder;
  kept.thumbprint = thumbprint;
  kept.key.file = file;
  kept.key.pair = std::move(pair);
}

bool TakeChosenKey(const std::string& folder, const std::string& thumbprint, ChosenKey* chosen) {
  KeptChoice& kept = Kept();
  const bool match = !kept.key.file.empty() && kept.folder == folder && kept.thumbprint == thumbprint;
  if (match) *chosen = std::move(kept.key);
  kept = KeptChoice();
  return match;
}

}  // namespace esf::connector
