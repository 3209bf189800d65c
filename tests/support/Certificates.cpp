// Keys and self-signed certificates through OpenSSL 3's EVP and X509 calls, kept in memory as PEM.
#include "support/Certificates.hpp"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/dsa.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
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
using Number = std::unique_ptr<BIGNUM, Deleter<BN_free>>;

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

static Key dsaParameters(int bits) {
  KeyContext context(check(EVP_PKEY_CTX_new_from_name(nullptr, "DSA", nullptr), "DSA context"));
  check(EVP_PKEY_paramgen_init(context.get()), "DSA parameter init");
  // FIPS 186-2 generation is the one that still makes primes below 1024 bits.
  check(EVP_PKEY_CTX_set_dsa_paramgen_type(context.get(), bits <= 1024 ? "fips186_2" : "fips186_4"),
        "DSA parameter type");
  check(EVP_PKEY_CTX_set_dsa_paramgen_bits(context.get(), bits), "DSA parameter bits");
  check(EVP_PKEY_CTX_set_dsa_paramgen_q_bits(context.get(), bits <= 1024 ? 160 : 256), "DSA q bits");
  EVP_PKEY* params = nullptr;
  check(EVP_PKEY_paramgen(context.get(), &params), "DSA parameters");
  return Key(params);
}

static Number numberParam(EVP_PKEY* key, const char* name) {
  BIGNUM* value = nullptr;
  check(EVP_PKEY_get_bn_param(key, name, &value), name);
  return Number(value);
}

// OpenSSL 3's key generation refuses DSA primes below 1024 bits, so the key pair is computed here from the
// parameters: a random x in [1, q - 1] and y = g^x mod p.
static Key makeDsaKey(int bits) {
  Key params = dsaParameters(bits);
  Number p = numberParam(params.get(), OSSL_PKEY_PARAM_FFC_P);
  Number q = numberParam(params.get(), OSSL_PKEY_PARAM_FFC_Q);
  Number g = numberParam(params.get(), OSSL_PKEY_PARAM_FFC_G);
  Number x(check(BN_new(), "DSA private key"));
  Number y(check(BN_new(), "DSA public key"));
  std::unique_ptr<BN_CTX, Deleter<BN_CTX_free>> scratch(check(BN_CTX_new(), "BN context"));
  Number below(check(BN_dup(q.get()), "q - 1"));
  check(BN_sub_word(below.get(), 1), "q - 1");
  check(BN_priv_rand_range(x.get(), below.get()), "DSA private key");
  check(BN_add_word(x.get(), 1), "DSA private key");
  check(BN_mod_exp(y.get(), g.get(), x.get(), p.get(), scratch.get()), "DSA public key");

  std::unique_ptr<OSSL_PARAM_BLD, Deleter<OSSL_PARAM_BLD_free>> builder(
      check(OSSL_PARAM_BLD_new(), "params"));
  check(OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_FFC_P, p.get()), "p");
  check(OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_FFC_Q, q.get()), "q");
  check(OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_FFC_G, g.get()), "g");
  check(OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, y.get()), "y");
  check(OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_PRIV_KEY, x.get()), "x");
  std::unique_ptr<OSSL_PARAM, Deleter<OSSL_PARAM_free>> fields(
      check(OSSL_PARAM_BLD_to_param(builder.get()), "params"));
  KeyContext context(check(EVP_PKEY_CTX_new_from_name(nullptr, "DSA", nullptr), "DSA key context"));
  check(EVP_PKEY_fromdata_init(context.get()), "DSA key init");
  EVP_PKEY* key = nullptr;
  check(EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_KEYPAIR, fields.get()), "DSA key");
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
  Number serial(check(BN_new(), "serial"));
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
