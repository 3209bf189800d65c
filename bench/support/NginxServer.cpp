// Writes nginx.conf into the temporary directory and runs nginx with that directory as its prefix, so it
// touches nothing of the system's own nginx set-up.
#include "support/NginxServer.hpp"

#include "support/LoopbackConnect.hpp"

#include <csignal>
#include <fstream>
#include <sstream>

namespace quorvane::bench {

static constexpr auto kStartLimit = std::chrono::seconds(5);
static constexpr auto kStopLimit = std::chrono::seconds(10);

static std::string configuration(const NginxSetup& setup, const std::string& directory) {
  std::ostringstream text;
  text << "daemon off;\nmaster_process on;\nworker_processes " << setup.workers << ";\n"
       << "pid " << directory << "/nginx.pid;\nerror_log " << directory << "/error.log warn;\n"
       << "events { worker_connections 1024; }\n"
       << "http {\n  access_log off;\n  keepalive_requests " << setup.keepAliveRequests << ";\n";
  // The built-in temporary paths lie outside the directory; nothing is stored there, but nginx makes them.
  for (const char* kind : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
    text << "  " << kind << "_temp_path " << directory << "/" << kind << ";\n";
  }
  text << "  server {\n    listen 127.0.0.1:" << setup.port << ";\n"
       << "    location / { default_type text/plain; return 200 \"OK\"; }\n  }\n}\n";
  return text.str();
}

NginxServer::NginxServer(const NginxSetup& setup) : setup_(setup), directory_("talvessa-bench-nginx") {
  const std::string directory = directory_.path().string();
  std::ofstream(directory + "/nginx.conf") << configuration(setup, directory);
  process_ = std::make_unique<testsupport::ProcessRunner>(
      testsupport::ProcessOptions{.program = "taskset",
                                  .args = {"-c", setup.cpus, "/usr/sbin/nginx", "-p", directory, "-c",
                                           directory + "/nginx.conf", "-e", directory + "/error.log"}});
}

NginxServer::~NginxServer() {
  process_->signal(SIGTERM);
  process_->waitForExit(kStopLimit);
}

bool NginxServer::waitUntilServing() { return waitUntilAccepting(setup_.port, kStartLimit); }

std::string NginxServer::errors() const {
  std::ifstream log(directory_.path() / "error.log");
  std::ostringstream text;
  text << log.rdbuf() << process_->output(testsupport::OutputStream::Stderr);
  return text.str();
}

}  // namespace quorvane::bench
