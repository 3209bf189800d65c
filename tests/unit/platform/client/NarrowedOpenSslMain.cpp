// The client's tests run under an OpenSSL configuration file that narrows the system defaults as hardened
// machines do, so that every TLS choice the client needs must be its own. The variable is set before
// anything in the process reads the configuration.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  setenv("OPENSSL_CONF", TALVESSA_SOURCE_DIR "/tests/unit/platform/client/narrowed-openssl.cnf", 1);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
