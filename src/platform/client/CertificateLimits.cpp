// Checked here rather than left to OpenSSL's security level: the level skips the signature of a self-signed
// certificate, and a trust-all decision would override the level's own verification errors.
#include "platform/client/CertificateLimits.hpp"

#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/x509_vfy.h>

namespace quorvane::platform::client {

static bool hasWeakSignature(X509* certificate) {
  int digest = NID_undef;
  // Also finds the digest inside an RSA-PSS signature's parameters. A signature OpenSSL cannot read at all is
  // left to its own verification.
  if (!X509_get_signature_info(certificate, &digest, nullptr, nullptr, nullptr)) return false;
  return digest == NID_md5 || digest == NID_md2;
}

static int minimumKeyBits(const EVP_PKEY* key) {
  if (EVP_PKEY_is_a(key, "RSA") || EVP_PKEY_is_a(key, "RSA-PSS") || EVP_PKEY_is_a(key, "DSA")) return 1024;
  if (EVP_PKEY_is_a(key, "EC")) return 224;
  return 0;
}

static bool hasSmallKey(X509* certificate) {
  const EVP_PKEY* key = X509_get0_pubkey(certificate);
  if (!key) return true;
  return EVP_PKEY_get_bits(key) < minimumKeyBits(key);
}

int certificateLimitFault(X509* certificate, int depth) {
  if (!certificate) return X509_V_ERR_UNSPECIFIED;
  if (hasSmallKey(certificate)) return depth == 0 ? X509_V_ERR_EE_KEY_TOO_SMALL : X509_V_ERR_CA_KEY_TOO_SMALL;
  if (hasWeakSignature(certificate)) return X509_V_ERR_CA_MD_TOO_WEAK;
  return X509_V_OK;
}

}  // namespace quorvane::platform::client
