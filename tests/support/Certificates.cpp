// Keys and self-signed certificates through OpenSSL 3's EVP and X509 calls, kept in memory as PEM.
#include "support/Certificates.hpp"

#include <openssl/bio.h>
#include <openssl/dsa.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace quorvane::testsupport {

namespace {

template <auto Free>
struct Deleter {
  template <class T>
  void operator()(T* p) const {
    Free(p);
  }
};

using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using KeyContext = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX_free>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO_free>>;
using Extension = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;

}  // namespace

[[noreturn]] static void fail(const std::string& what) {
  char reason[256] = "no OpenSSL reason";
  if (unsigned long code = ERR_get_error()) ERR_error_string_n(code, reason, sizeof reason);
  ERR_clear_error();
  throw std::runtime_error(what + ": " + reason);
}

template <class T>
static T* check(T* made, const char* what) {
  if (!made) fail(what);
  return made;
}

static void check(int result, const char* what) {
  if (result <= 0) fail(what);
}

// DSA keys need domain parameters first; FIPS 186-2 generation is the one that still allows 512-bit primes.
static Key makeDsaKey(int bits) {
  KeyContext paramContext(check(EVP_PKEY_CTX_new_from_name(nullptr, "DSA", nullptr), "DSA context"));
  check(EVP_PKEY_paramgen_init(paramContext.get()), "DSA parameter init");
  check(EVP_PKEY_CTX_set_dsa_paramgen_type(paramContext.get(), bits < 1024 ? "fips186_2" : "fips186_4"),
        "DSA parameter type");
  check(EVP_PKEY_CTX_set_dsa_paramgen_bits(paramContext.get(), bits), "DSA parameter bits");
  check(EVP_PKEY_CTX_set_dsa_paramgen_q_bits(paramContext.get(), bits < 2048 ? 160 : 256), "DSA q bits");
  EVP_PKEY* params = nullptr;
  check(EVP_PKEY_paramgen(paramContext.get(), &params), "DSA parameters");
  Key paramKey(params);
  KeyContext keyContext(
      check(EVP_PKEY_CTX_new_from_pkey(nullptr, paramKey.get(), nullptr), "DSA key context"));
  check(EVP_PKEY_keygen_init(keyContext.get()), "DSA key init");
  EVP_PKEY* key = nullptr;
  check(EVP_PKEY_keygen(keyContext.get(), &key), "DSA key");
  return Key(key);
}

static Key makeKey(const CertificateSpec& spec) {
  switch (spec.keyKind) {
    case KeyKind::Rsa:
      return Key(
          check(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(spec.keyBits)), "RSA key"));
    case KeyKind::Ec:
      return Key(check(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", spec.curve.c_str()), "EC key"));
    case KeyKind::Dsa:
      return makeDsaKey(spec.keyBits);
  }
  throw std::logic_error("unknown key kind");
}

static const EVP_MD* digestOf(SignatureDigest digest) {
  switch (digest) {
    case SignatureDigest::Sha256:
      return EVP_sha256();
    case SignatureDigest::Sha1:
      return EVP_sha1();
    case SignatureDigest::Md5:
      return EVP_md5();
  }
  throw std::logic_error("unknown digest");
}

static std::string subjectAltNames(const CertificateSpec& spec) {
  std::string names;
  for (const std::string& dns : spec.dnsNames) names += (names.empty() ? "DNS:" : ",DNS:") + dns;
  for (const std::string& ip : spec.ipAddresses) names += (names.empty() ? "IP:" : ",IP:") + ip;
  return names;
}

static void addSubjectAltNames(X509* certificate, const CertificateSpec& spec) {
  std::string names = subjectAltNames(spec);
  if (names.empty()) return;
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  Extension extension(
      check(X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, names.c_str()), "subjectAltName"));
  check(X509_add_ext(certificate, extension.get(), -1), "add subjectAltName");
}

static void setRandomSerial(X509* certificate) {
  std::unique_ptr<BIGNUM, Deleter<BN_free>> serial(check(BN_new(), "serial"));
  check(BN_rand(serial.get(), 64, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY), "serial bits");
  check(BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate)), "serial number");
}

static X509Ptr makeSelfSigned(const CertificateSpec& spec, EVP_PKEY* key) {
  X509Ptr certificate(check(X509_new(), "certificate"));
  check(X509_set_version(certificate.get(), X509_VERSION_3), "version");
  setRandomSerial(certificate.get());
  check(X509_gmtime_adj(X509_getm_notBefore(certificate.get()), spec.notBefore.count()) ? 1 : 0, "notBefore");
  check(X509_gmtime_adj(X509_getm_notAfter(certificate.get()), spec.notAfter.count()) ? 1 : 0, "notAfter");
  X509_NAME* name = X509_get_subject_name(certificate.get());
  check(
      X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                 reinterpret_cast<const unsigned char*>(spec.commonName.c_str()), -1, -1, 0),
      "common name");
  check(X509_set_issuer_name(certificate.get(), name), "issuer");
  check(X509_set_pubkey(certificate.get(), key), "public key");
  addSubjectAltNames(certificate.get(), spec);
  check(X509_sign(certificate.get(), key, digestOf(spec.digest)), "signature");
  return certificate;
}

static std::string drain(BIO* bio) {
  char* data = nullptr;
  long length = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(length));
}

Certificate makeCertificate(const CertificateSpec& spec) {
  Key key = makeKey(spec);
  X509Ptr certificate = makeSelfSigned(spec, key.get());
  Bio certBio(check(BIO_new(BIO_s_mem()), "certificate buffer"));
  check(PEM_write_bio_X509(certBio.get(), certificate.get()), "certificate PEM");
  Bio keyBio(check(BIO_new(BIO_s_mem()), "key buffer"));
  check(PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr), "key PEM");
  return {drain(certBio.get()), drain(keyBio.get())};
}

}  // namespace quorvane::testsupport
