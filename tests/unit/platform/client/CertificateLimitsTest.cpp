// The certificate limits on their own, for the key kinds and sizes a TLS handshake cannot bring to the check
// (no DSA suite is offered, and small curves are no shared group).
#include "platform/client/TlsContext.hpp"
#include "support/Certificates.hpp"

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509_vfy.h>

#include <memory>

namespace quorvane::platform::client {
namespace {

using testsupport::CertificateSpec;
using testsupport::KeyKind;
using testsupport::SignatureDigest;

struct X509Free {
  void operator()(X509* certificate) const { X509_free(certificate); }
};

std::unique_ptr<X509, X509Free> certificateOf(const CertificateSpec& spec) {
  const testsupport::Certificate made = testsupport::makeCertificate(spec);
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(made.certPem.data(), -1), BIO_free);
  return std::unique_ptr<X509, X509Free>(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

CertificateSpec keyOf(KeyKind kind, int bits, const char* curve = "prime256v1") {
  CertificateSpec spec;
  spec.keyKind = kind;
  spec.keyBits = bits;
  spec.curve = curve;
  return spec;
}

CertificateSpec signedWith(SignatureDigest digest) {
  CertificateSpec spec;
  spec.digest = digest;
  return spec;
}

struct LimitCase {
  const char* name;
  CertificateSpec spec;
  int peerFault;    // at depth 0
  int issuerFault;  // at depth 1
};

void PrintTo(const LimitCase& row, std::ostream* out) { *out << row.name; }

class CertificateLimitFault : public testing::TestWithParam<LimitCase> {};

TEST_P(CertificateLimitFault, NamesTheLimitTheCertificateBreaks) {
  const auto certificate = certificateOf(GetParam().spec);
  ASSERT_TRUE(certificate);
  EXPECT_EQ(certificateLimitFault(certificate.get(), 0), GetParam().peerFault);
  EXPECT_EQ(certificateLimitFault(certificate.get(), 1), GetParam().issuerFault);
}

constexpr int kOk = X509_V_OK;
constexpr int kEeKey = X509_V_ERR_EE_KEY_TOO_SMALL;
constexpr int kCaKey = X509_V_ERR_CA_KEY_TOO_SMALL;
constexpr int kDigest = X509_V_ERR_CA_MD_TOO_WEAK;

INSTANTIATE_TEST_SUITE_P(
    Certificates, CertificateLimitFault,
    testing::Values(LimitCase{"Rsa1000", keyOf(KeyKind::Rsa, 1000), kEeKey, kCaKey},
                    LimitCase{"Rsa1024", keyOf(KeyKind::Rsa, 1024), kOk, kOk},
                    LimitCase{"Dsa512", keyOf(KeyKind::Dsa, 512), kEeKey, kCaKey},
                    LimitCase{"Dsa1024", keyOf(KeyKind::Dsa, 1024), kOk, kOk},
                    LimitCase{"EcPrime192v1", keyOf(KeyKind::Ec, 0, "prime192v1"), kEeKey, kCaKey},
                    LimitCase{"EcSecp224r1", keyOf(KeyKind::Ec, 0, "secp224r1"), kOk, kOk},
                    LimitCase{"Md5", signedWith(SignatureDigest::Md5), kDigest, kDigest},
                    LimitCase{"Sha1", signedWith(SignatureDigest::Sha1), kOk, kOk},
                    LimitCase{"Sha256", signedWith(SignatureDigest::Sha256), kOk, kOk}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvane::platform::client
