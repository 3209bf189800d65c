// TLS as the two trust choices see it: which certificates each accepts, and the limits on algorithms and key
// sizes that hold for both.
#include "ClientTestSupport.hpp"
#include "support/Certificates.hpp"
#include "support/RdSimulator.hpp"
#include "support/TlsChoices.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <unistd.h>

namespace quorvane::platform::client {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
using testsupport::Behaviour;
using testsupport::CertificateSpec;
using testsupport::KeyKind;
using testsupport::makeCertificate;
using testsupport::RdSimulator;
using testsupport::SignatureDigest;

CertificateSpec with(auto change) {
  CertificateSpec spec;
  change(spec);
  return spec;
}

const CertificateSpec kExpired = with([](CertificateSpec& s) {
  s.notBefore = -48h;
  s.notAfter = -24h;
});
const CertificateSpec kOtherHost = with([](CertificateSpec& s) {
  s.commonName = "rd.example";
  s.dnsNames = {"rd.example"};
  s.ipAddresses = {};
});
const CertificateSpec kMd5 = with([](CertificateSpec& s) { s.digest = SignatureDigest::Md5; });

ClientRequest discovery(std::string uri) {
  return {"RDSERVICE", std::move(uri), {{"Content-Type", "text/xml"}}, {}};
}

struct CertificateCase {
  const char* name;
  CertificateSpec spec;
};

void PrintTo(const CertificateCase& row, std::ostream* out) { *out << row.name; }

class UntrustedCertificate : public testing::TestWithParam<CertificateCase> {
 protected:
  std::uint16_t serve() {
    return simulator_.listenHttps(Behaviour::ready(), makeCertificate(GetParam().spec));
  }

  RdSimulator simulator_;
};

TEST_P(UntrustedCertificate, IsAcceptedByTrustAll) {
  const std::uint16_t port = serve();
  const ClientReply reply = send(testOptions(TlsTrust::TrustAll), discovery(httpsUrl(port)));
  EXPECT_EQ(reply.status, 200);
  EXPECT_THAT(reply.body, HasSubstr("READY"));
}

TEST_P(UntrustedCertificate, IsRefusedByStandardBeforeAnyRequestIsSent) {
  const std::uint16_t port = serve();
  EXPECT_THROW(send(testOptions(TlsTrust::Standard), discovery(httpsUrl(port))), ClientError);
  EXPECT_TRUE(simulator_.requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, UntrustedCertificate,
                         testing::Values(CertificateCase{"SelfSigned", {}},
                                         CertificateCase{"Expired", kExpired},
                                         CertificateCase{"OtherHost", kOtherHost}),
                         [](const auto& info) { return std::string(info.param.name); });

// Puts one certificate into the default trust store, through the variable OpenSSL reads for its location, so
// that a refusal by the standard client can come only from the check a row is about.
class TrustedFile {
 public:
  explicit TrustedFile(const std::string& pem)
      : file_(std::filesystem::temp_directory_path() /
              ("client-trust-" + std::to_string(getpid()) + ".pem")) {
    std::ofstream(file_) << pem;
    setenv("SSL_CERT_FILE", file_.c_str(), 1);
  }
  ~TrustedFile() {
    unsetenv("SSL_CERT_FILE");
    std::filesystem::remove(file_);
  }
  TrustedFile(const TrustedFile&) = delete;
  TrustedFile& operator=(const TrustedFile&) = delete;

 private:
  std::filesystem::path file_;
};

struct StandardCase {
  const char* name;
  CertificateSpec spec;
  const char* host;
  std::optional<const char*> refusal;  // a part of the failure text, or nothing when the peer is accepted
};

void PrintTo(const StandardCase& row, std::ostream* out) { *out << row.name; }

class TrustedCertificate : public testing::TestWithParam<StandardCase> {};

TEST_P(TrustedCertificate, PassesTheStandardChecksOnlyWhenItNamesTheHostAndIsValid) {
  const StandardCase& row = GetParam();
  const testsupport::Certificate certificate = makeCertificate(row.spec);
  TrustedFile trusted(certificate.certPem);
  RdSimulator simulator;
  const std::uint16_t port = simulator.listenHttps(Behaviour::ready(), certificate);
  const std::string uri = "https://" + std::string(row.host) + ":" + std::to_string(port) + "/";
  if (!row.refusal) {
    EXPECT_EQ(send(testOptions(TlsTrust::Standard), discovery(uri)).status, 200);
    return;
  }
  try {
    send(testOptions(TlsTrust::Standard), discovery(uri));
    FAIL() << "accepted";
  } catch (const ClientError& error) {
    EXPECT_THAT(error.what(), HasSubstr(*row.refusal));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Checks, TrustedCertificate,
    testing::Values(StandardCase{"NamesTheAddress", {}, "127.0.0.1", std::nullopt},
                    StandardCase{"NamesTheHost", {}, "localhost", std::nullopt},
                    StandardCase{"NamesAnotherHost", kOtherHost, "127.0.0.1", "mismatch"},
                    StandardCase{"NamesAnotherHostByName", kOtherHost, "localhost", "mismatch"},
                    StandardCase{"Expired", kExpired, "127.0.0.1", "expired"},
                    StandardCase{"Md5Signature", kMd5, "127.0.0.1", "too weak"}),
    [](const auto& info) { return std::string(info.param.name); });

struct LimitCase {
  const char* name;
  CertificateSpec spec;
  bool accepted;
  const char* refusal = "";  // a part of the failure text
};

void PrintTo(const LimitCase& row, std::ostream* out) { *out << row.name; }

class CertificateLimit : public testing::TestWithParam<LimitCase> {};

TEST_P(CertificateLimit, HoldsForTrustAll) {
  const LimitCase& row = GetParam();
  if (row.spec.keyKind == KeyKind::Dsa && !testsupport::missingDheDss().empty()) {
    GTEST_SKIP() << testsupport::missingDheDss();
  }
  RdSimulator simulator;
  const std::uint16_t port = simulator.listenHttps(Behaviour::ready(), makeCertificate(row.spec));
  if (row.accepted) {
    EXPECT_EQ(send(testOptions(TlsTrust::TrustAll), discovery(httpsUrl(port))).status, 200);
    return;
  }
  try {
    send(testOptions(TlsTrust::TrustAll), discovery(httpsUrl(port)));
    FAIL() << "accepted";
  } catch (const ClientError& error) {
    EXPECT_THAT(error.what(), HasSubstr(row.refusal));
  }
  EXPECT_TRUE(simulator.requests().empty());
}

CertificateSpec rsa(int bits) {
  return with([bits](CertificateSpec& s) { s.keyBits = bits; });
}

CertificateSpec ec(const char* curve) {
  return with([curve](CertificateSpec& s) {
    s.keyKind = KeyKind::Ec;
    s.curve = curve;
  });
}

CertificateSpec dsa(int bits) {
  return with([bits](CertificateSpec& s) {
    s.keyKind = KeyKind::Dsa;
    s.keyBits = bits;
  });
}

// The test process runs under narrowed system defaults (NarrowedOpenSslMain.cpp), so the accepted rows
// pass only with the client's own suites, signature schemes and groups.
INSTANTIATE_TEST_SUITE_P(
    Limits, CertificateLimit,
    testing::Values(LimitCase{"Md5Signature", kMd5, false}, LimitCase{"Rsa512", rsa(512), false},
                    LimitCase{"Rsa768", rsa(768), false}, LimitCase{"Rsa1024", rsa(1024), true},
                    LimitCase{"Dsa512", dsa(512), false}, LimitCase{"Dsa1024", dsa(1024), true},
                    LimitCase{"Dsa2048", dsa(2048), true}, LimitCase{"EcPrime192v1", ec("prime192v1"), false},
                    LimitCase{"EcSecp224r1", ec("secp224r1"), true},
                    LimitCase{"EcPrime256v1", ec("prime256v1"), true}),
    [](const auto& info) { return std::string(info.param.name); });

// Guards the rows above: were the narrowed defaults not in force, they would not show that the client sets
// its own choices.
TEST(NarrowedSystemDefaults, LeaveAContextThatSetsNothingWithoutDheOrDssSuites) {
  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> plain(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
  ASSERT_TRUE(plain);
  STACK_OF(SSL_CIPHER)* suites = SSL_CTX_get_ciphers(plain.get());
  ASSERT_GT(sk_SSL_CIPHER_num(suites), 0);
  for (int i = 0; i < sk_SSL_CIPHER_num(suites); ++i) {
    const SSL_CIPHER* suite = sk_SSL_CIPHER_value(suites, i);
    EXPECT_NE(SSL_CIPHER_get_kx_nid(suite), NID_kx_dhe) << SSL_CIPHER_get_name(suite);
    EXPECT_NE(SSL_CIPHER_get_auth_nid(suite), NID_auth_dss) << SSL_CIPHER_get_name(suite);
  }
}

}  // namespace
}  // namespace quorvane::platform::client
