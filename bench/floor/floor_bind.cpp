// The floor of the start-up benchmark: a program that only binds and listens on the port it is given, as
// "--server.port=N", on 127.0.0.1 as the service does, and waits for SIGTERM.
#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

static constexpr char kPortOption[] = "--server.port=";
static constexpr int kBacklog = 100;

static int portFrom(int argc, char** argv) {
  for (int index = 1; index < argc; ++index) {
    if (std::strncmp(argv[index], kPortOption, sizeof kPortOption - 1) == 0) {
      return std::atoi(argv[index] + sizeof kPortOption - 1);
    }
  }
  return 0;
}

static bool listenOn(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<unsigned short>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return false;
  return listen(fd, kBacklog) == 0;
}

int main(int argc, char** argv) {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  if (!listenOn(portFrom(argc, argv))) return 1;
  int received = 0;
  sigwait(&stop, &received);
  return 128 + received;
}
