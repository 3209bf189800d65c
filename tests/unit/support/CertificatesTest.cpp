// Each certificate spec must yield the key, digest, dates and names it claims, and the simulator must serve
// it, or a client test that expects a refusal would pass for the wrong reason.
#include "support/Certificates.hpp"

#include "WireClient.hpp"
#include "support/RdSimulator.hpp"
#include "support/TlsChoices.hpp"

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace quorvane::testsupport {
namespace {

using namespace std::chrono_literals;

struct X509Free {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};

std::unique_ptr<X509, X509Free> parsedCertificate(const Certificate& made) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(made.certPem.data(), -1), BIO_free);
  return std::unique_ptr<X509, X509Free>(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

std::unique_ptr<EVP_PKEY, KeyFree> parsedKey(const Certificate& made) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(made.keyPem.data(), -1), BIO_free);
  return std::unique_ptr<EVP_PKEY, KeyFree>(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

CertificateSpec with(auto change) {
  CertificateSpec spec;
  change(spec);
  return spec;
}

struct CertificateCase {
  const char* name;
  CertificateSpec spec;
  int keyType;
  int keyBits;
  int digestNid;
  bool expired;
};

void PrintTo(const CertificateCase& row, std::ostream* out) { *out << row.name; }

class MadeCertificates : public testing::TestWithParam<CertificateCase> {};

TEST_P(MadeCertificates, CarryTheKeyDigestAndDatesOfTheirSpec) {
  const CertificateCase& row = GetParam();
  Certificate made = makeCertificate(row.spec);
  auto certificate = parsedCertificate(made);
  auto key = parsedKey(made);
  ASSERT_TRUE(certificate);
  ASSERT_TRUE(key);

  EVP_PKEY* publicKey = X509_get0_pubkey(certificate.get());
  EXPECT_EQ(EVP_PKEY_get_base_id(publicKey), row.keyType);
  EXPECT_EQ(EVP_PKEY_get_bits(publicKey), row.keyBits);
  EXPECT_EQ(X509_check_private_key(certificate.get(), key.get()), 1);
  int digestNid = NID_undef;
  ASSERT_EQ(OBJ_find_sigid_algs(X509_get_signature_nid(certificate.get()), &digestNid, nullptr), 1);
  EXPECT_EQ(digestNid, row.digestNid);
  EXPECT_EQ(X509_cmp_current_time(X509_get0_notAfter(certificate.get())) < 0, row.expired);
  EXPECT_LT(X509_cmp_current_time(X509_get0_notBefore(certificate.get())), 0);
  EXPECT_EQ(X509_check_issued(certificate.get(), certificate.get()), X509_V_OK) << "must be self-signed";
}

TEST_P(MadeCertificates, AreServedByTheSimulatorToAClientThatAcceptsAnything) {
  const CertificateCase& row = GetParam();
  if (row.keyType == EVP_PKEY_DSA && !missingDheDss().empty()) GTEST_SKIP() << missingDheDss();
  RdSimulator simulator;
  std::uint16_t port = simulator.listenHttps(Behaviour::ready(), makeCertificate(row.spec));

  WireResponse response = tlsExchange(port, requestText("RDSERVICE", "/"));

  EXPECT_NE(response.body().find("READY"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Certificates, MadeCertificates,
    testing::Values(CertificateCase{"Default", {}, EVP_PKEY_RSA, 2048, NID_sha256, false},
                    CertificateCase{"Expired", with([](auto& s) {
                                      s.notBefore = -std::chrono::hours(48);
                                      s.notAfter = -std::chrono::hours(24);
                                    }),
                                    EVP_PKEY_RSA, 2048, NID_sha256, true},
                    CertificateCase{"Rsa512", with([](auto& s) { s.keyBits = 512; }), EVP_PKEY_RSA, 512,
                                    NID_sha256, false},
                    CertificateCase{"Rsa768", with([](auto& s) { s.keyBits = 768; }), EVP_PKEY_RSA, 768,
                                    NID_sha256, false},
                    CertificateCase{"Md5", with([](auto& s) { s.digest = SignatureDigest::Md5; }),
                                    EVP_PKEY_RSA, 2048, NID_md5, false},
                    CertificateCase{"Sha1", with([](auto& s) { s.digest = SignatureDigest::Sha1; }),
                                    EVP_PKEY_RSA, 2048, NID_sha1, false},
                    CertificateCase{"EcP256", with([](auto& s) { s.keyKind = KeyKind::Ec; }), EVP_PKEY_EC,
                                    256, NID_sha256, false},
                    CertificateCase{"EcPrime192v1", with([](auto& s) {
                                      s.keyKind = KeyKind::Ec;
                                      s.curve = "prime192v1";
                                    }),
                                    EVP_PKEY_EC, 192, NID_sha256, false},
                    CertificateCase{"EcSecp160r1", with([](auto& s) {
                                      s.keyKind = KeyKind::Ec;
                                      s.curve = "secp160r1";
                                    }),
                                    EVP_PKEY_EC, 161, NID_sha256, false},
                    CertificateCase{"Dsa1024", with([](auto& s) {
                                      s.keyKind = KeyKind::Dsa;
                                      s.keyBits = 1024;
                                    }),
                                    EVP_PKEY_DSA, 1024, NID_sha256, false},
                    CertificateCase{"Dsa512", with([](auto& s) {
                                      s.keyKind = KeyKind::Dsa;
                                      s.keyBits = 512;
                                    }),
                                    EVP_PKEY_DSA, 512, NID_sha256, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Certificates, NamesTheHostsOfTheSpec) {
  struct Row {
    CertificateSpec spec;
    std::vector<std::string> hosts;
    std::vector<std::string> ips;
    std::vector<std::string> notHosts;
  };
  const Row rows[] = {
      {{}, {"localhost"}, {"127.0.0.1"}, {"other.example"}},
      {with([](auto& s) {
         s.commonName = "other.example";
         s.dnsNames = {"other.example"};
         s.ipAddresses = {};
       }),
       {"other.example"},
       {},
       {"localhost", "127.0.0.1"}},
  };
  for (const Row& row : rows) {
    auto certificate = parsedCertificate(makeCertificate(row.spec));
    ASSERT_TRUE(certificate);
    char commonName[256] = "";
    X509_NAME_get_text_by_NID(X509_get_subject_name(certificate.get()), NID_commonName, commonName,
                              sizeof commonName);
    EXPECT_EQ(row.spec.commonName, commonName);
    for (const std::string& host : row.hosts)
      EXPECT_EQ(X509_check_host(certificate.get(), host.c_str(), 0, 0, nullptr), 1) << host;
    for (const std::string& ip : row.ips)
      EXPECT_EQ(X509_check_ip_asc(certificate.get(), ip.c_str(), 0), 1) << ip;
    for (const std::string& other : row.notHosts) {
      EXPECT_NE(X509_check_host(certificate.get(), other.c_str(), 0, 0, nullptr), 1) << other;
      EXPECT_NE(X509_check_ip_asc(certificate.get(), other.c_str(), 0), 1) << other;
    }
  }
}

}  // namespace
}  // namespace quorvane::testsupport
