// Which "Host" values name this machine, as the host check decides them.
#include "platform/http/LocalHosts.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace quorvane::platform::http {
namespace {

struct HostCase {
  std::string value;
  bool admitted;
};

bool admitted(const LocalHosts& hosts, const std::string& value) {
  const std::optional<HostAndPort> parsed = parseHostHeader(value);
  return parsed && hosts.admits(parsed->host);
}

TEST(HostCheck, AdmitsOnlyLoopbackNamesAndTheListenAddress) {
  const LocalHosts hosts(std::string("192.168.1.20"));
  const HostCase cases[] = {
      {"localhost", true},
      {"LocalHost:7777", true},
      {"localhost:", true},
      {"127.0.0.1", true},
      {"127.0.0.1:7777", true},
      {"127.10.20.30:1", true},
      {"[::1]:7777", true},
      {"[0:0::1]", true},
      {"192.168.1.20:7777", true},
      {"192.168.1.21:7777", false},
      {"portal.example.org", false},
      {"localhost.example.org", false},
      {"127.0.0.1.example.org", false},
      {"::1", false},
      {"[127.0.0.1]", false},
      {"[::ffff:127.0.0.1]", false},
      {"user@localhost", false},
      {"localhost/path", false},
      {"localhost:99999", false},
      {"localhost:77x", false},
      {"", false},
  };
  for (const HostCase& c : cases) EXPECT_EQ(admitted(hosts, c.value), c.admitted) << c.value;
}

TEST(HostCheck, WithoutListenAddressOnlyLoopbackIsAdmitted) {
  const LocalHosts hosts(std::nullopt);
  EXPECT_TRUE(admitted(hosts, "localhost:7777"));
  EXPECT_FALSE(admitted(hosts, "0.0.0.0:7777"));
  EXPECT_TRUE(admitted(LocalHosts(std::string("::1")), "[::1]"));
  EXPECT_TRUE(admitted(LocalHosts(std::string("fe80::1")), "[FE80::1]:7777"));
}

}  // namespace
}  // namespace quorvane::platform::http
