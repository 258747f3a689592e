/*
 * Describes three signature methods to xmlsec that share one set of callbacks and differ only in
 * name and href. For a verification xmlsec creates a transform, gives it the RSA key, pushes the
 * canonical bytes into its input buffer and then asks for the value to be checked against them
 * with OpenSSL. The key lives in a PssState behind xmlsec's own fields, and the answer goes back
 * through the transform's status.
 */
#include "connector/core/rsa_pss.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <xmlsec/keys.h>
#include <xmlsec/openssl/crypto.h>
#include <xmlsec/openssl/evp.h>

#include <cstring>
#include <memory>

namespace esf::connector {
namespace {

// What a method keeps beyond xmlsec's own fields: the key it checks with.
struct PssState {
  // A reference this transform owns: taken in SetKey, dropped in Finalise, null until a key is
  // set.
  EVP_PKEY* key;
};

// Valid only for transforms of the classes below, whose object size reserves room for a PssState
// right after xmlSecTransform.
PssState* StateOf(xmlSecTransformPtr transform) {
  return reinterpret_cast<PssState*>(reinterpret_cast<unsigned char*>(transform) + sizeof(xmlSecTransform));
}

// Chosen by the href's fragment: "#sha384-rsa-MGF1" gives SHA-384. Whatever matches neither test
// gets SHA-256, so a method with another hash needs its own branch.
const EVP_MD* HashOf(xmlSecTransformPtr transform) {
  const char* href = reinterpret_cast<const char*>(transform->id->href);
  if (std::strstr(href, "#sha384-")) return EVP_sha384();
  if (std::strstr(href, "#sha512-")) return EVP_sha512();
  return EVP_sha256();
}

int Initialise(xmlSecTransformPtr transform) {
  StateOf(transform)->key = nullptr;
  return 0;
}

void Finalise(xmlSecTransformPtr transform) {
  EVP_PKEY_free(StateOf(transform)->key);
  StateOf(transform)->key = nullptr;
}

int KeyRequirements(xmlSecTransformPtr, xmlSecKeyReqPtr request) {
  request->keyId = xmlSecOpenSSLKeyDataRsaId;
  request->keyType = xmlSecKeyDataTypePublic;
  request->keyUsage = xmlSecKeyUsageVerify;
  return 0;
}

int SetKey(xmlSecTransformPtr transform, xmlSecKeyPtr key) {
  EVP_PKEY* pkey = xmlSecOpenSSLEvpKeyDataGetEvp(xmlSecKeyGetValue(key));
  // The key data keeps its own reference, so one is added here, before the old key is released:
  // setting the same key twice stays sound.
  if (!pkey || EVP_PKEY_up_ref(pkey) != 1) return -1;
  EVP_PKEY_free(StateOf(transform)->key);
  StateOf(transform)->key = pkey;
  return 0;
}

// The canonical SignedInfo is gathered whole in the input buffer: it is the signed information alone.
int Gather(xmlSecTransformPtr transform, int last, xmlSecTransformCtxPtr) {
  if (transform->operation != xmlSecTransformOperationVerify) return -1;
  // The bytes stay in inBuf; Check refuses to run until this status is set.
  if (last) transform->status = xmlSecTransformStatusFinished;
  return 0;
}

int Check(xmlSecTransformPtr transform, const xmlSecByte* value, xmlSecSize size, xmlSecTransformCtxPtr) {
  EVP_PKEY* key = StateOf(transform)->key;
  // -1 says the check could not be made; a value that does not hold returns 0 with the status set
  // to fail.
  if (!key || transform->status != xmlSecTransformStatusFinished) return -1;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // Set by EVP_DigestVerifyInit and owned by ctx, so it is not freed here.
  EVP_PKEY_CTX* keyCtx = nullptr;
  // MGF1 of the signature's hash (OpenSSL's default for PSS), the salt of whatever length the signer chose.
  const bool holds = ctx && EVP_DigestVerifyInit(ctx.get(), &keyCtx, HashOf(transform), nullptr, key) == 1 &&
                     EVP_PKEY_CTX_set_rsa_padding(keyCtx, RSA_PKCS1_PSS_PADDING) == 1 &&
                     EVP_PKEY_CTX_set_rsa_pss_saltlen(keyCtx, RSA_PSS_SALTLEN_AUTO) == 1 &&
                     EVP_DigestVerify(ctx.get(), value, size, xmlSecBufferGetData(&transform->inBuf),
                                      xmlSecBufferGetSize(&transform->inBuf)) == 1;
  // A value that does not hold leaves its reason in OpenSSL's queue; it is this answer.
  ERR_clear_error();
  transform->status = holds ? xmlSecTransformStatusOk : xmlSecTransformStatusFail;
  return 0;
}

xmlSecTransformKlass Klass(const char* name, const char* href) {
  // The initialisers are positional and must keep the field order of xmlSecTransformKlass.
  return {sizeof(xmlSecTransformKlass),
          sizeof(xmlSecTransform) + sizeof(PssState),
          reinterpret_cast<const xmlChar*>(name),
          reinterpret_cast<const xmlChar*>(href),
          xmlSecTransformUsageSignatureMethod,
          &Initialise,
          &Finalise,
          nullptr,
          nullptr,
          &KeyRequirements,
          &SetKey,
          &Check,
          &xmlSecTransformDefaultGetDataType,
          &xmlSecTransformDefaultPushBin,
          &xmlSecTransformDefaultPopBin,
          nullptr,
          nullptr,
          &Gather,
          nullptr,
          nullptr};
}

const xmlSecTransformKlass kSha256 = Klass("rsa-pss-sha256", "http://www.w3.org/2007/05/xmldsig-more#sha256-rsa-MGF1");
const xmlSecTransformKlass kSha384 = Klass("rsa-pss-sha384", "http://www.w3.org/2007/05/xmldsig-more#sha384-rsa-MGF1");
const xmlSecTransformKlass kSha512 = Klass("rsa-pss-sha512", "http://www.w3.org/2007/05/xmldsig-more#sha512-rsa-MGF1");
const xmlSecTransformId kIds[] = {&kSha256, &kSha384, &kSha512};

}  // namespace

std::span<const xmlSecTransformId> RsaPssIds() { return kIds; }

bool InstallRsaPss() {
  // Stops at the first failure; methods registered before it stay registered.
  for (xmlSecTransformId id : kIds)
    if (xmlSecTransformIdsRegister(id) < 0) return false;
  return true;
}

}  // namespace esf::connector
