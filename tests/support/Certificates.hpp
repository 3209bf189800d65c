// Self-signed server certificates made at run time, including the weak and broken kinds a client must refuse.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace quorvane::testsupport {

enum class KeyKind { Rsa, Ec, Dsa };
enum class SignatureDigest { Sha256, Sha1, Md5 };

struct CertificateSpec {
  std::string commonName = "127.0.0.1";
  std::vector<std::string> dnsNames = {"localhost"};
  std::vector<std::string> ipAddresses = {"127.0.0.1"};
  // Offsets from now; a negative notAfter makes an expired certificate.
  std::chrono::seconds notBefore = -std::chrono::hours(1);
  std::chrono::seconds notAfter = std::chrono::hours(24 * 365);
  KeyKind keyKind = KeyKind::Rsa;
  // Modulus bits for RSA and DSA.
  int keyBits = 2048;
  // Curve name for EC keys, as OpenSSL knows it ("prime256v1", "prime192v1", "secp160r1").
  std::string curve = "prime256v1";
  SignatureDigest digest = SignatureDigest::Sha256;
};

struct Certificate {
  std::string certPem;
  std::string keyPem;
};

// Throws std::runtime_error with OpenSSL's reason when the key or certificate cannot be made.
Certificate makeCertificate(const CertificateSpec& spec = {});

}  // namespace quorvane::testsupport
