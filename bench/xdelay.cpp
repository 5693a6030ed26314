// An X proxy that holds every chunk of bytes a fixed time before passing it on, each way: what a
// program's start-up costs on a slow link is then its number of waits for the server times twice
// the delay, on top of its local time.
//
// usage: bench_xdelay LISTEN SERVER MICROSECONDS [LOG]
//
// Listens as display :LISTEN (the abstract socket "@/tmp/.X11-unix/XLISTEN", which Xlib and xcb
// try first, and the file beside the server's), and connects each client to display :SERVER.
// Prints "ready" once it accepts connections, and runs until killed. The bytes are passed on as
// they are: the client's authorisation goes to the server unchanged.
//
// With LOG, each chunk is written there as it arrives: its CLOCK_MONOTONIC time in microseconds,
// "c" (client to server) or "s", the connection's number, its length and its first byte; for a
// client's chunk also the requests that end in it, as major opcodes (with the minor one after a
// dot for an extension's), "setup" for the connection's first, "-" for none.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

std::int64_t NowNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct Chunk {
  std::int64_t DueNs;
  std::string Bytes;
};

// One way of one client's connection: what was read and is not yet due or not yet written.
struct Direction {
  int From = -1, To = -1;
  std::deque<Chunk> Held;
  std::size_t Written = 0;  // of Held.front(), when the receiver took less than all of it
  bool Closed = false;      // the sender has gone; pass on what is held, then end
};

// Where the client's requests end in its stream of bytes: its setup first, then each request's
// length from its header (0 there means BIG-REQUESTS' 32-bit length after it). A little-endian
// client only, as every client here is; another is not followed.
class Requests {
 public:
  std::string Ended(const std::string& bytes) {
    std::string names;
    for (const char c : bytes) {
      const auto b = static_cast<unsigned char>(c);
      if (lost_) break;
      if (head_.size() < HeadLength()) {
        head_.push_back(b);
        if (head_.size() == 1 && setup_ && b != 'l') lost_ = true;
        if (head_.size() == HeadLength()) total_ = Total();
      }
      if (head_.size() >= HeadLength() && ++seen_ >= total_) {
        names += names.empty() ? "" : ",";
        names += setup_ ? "setup"
                        : std::to_string(head_[0]) + (head_[0] >= 128 ? "." + std::to_string(head_[1]) : "");
        setup_ = false;
        head_.clear();
        seen_ = 0;
        total_ = 0;
      }
    }
    return names.empty() ? "-" : names;
  }

 private:
  std::size_t HeadLength() const {
    if (setup_) return 12;
    return head_.size() >= 4 && head_[2] == 0 && head_[3] == 0 ? 8 : 4;
  }
  // The whole request's length; `seen_` counts its bytes from the header's last one on.
  std::size_t Total() {
    const std::size_t already = head_.size() - 1;
    if (setup_) {
      const auto pad = [](std::size_t n) { return (n + 3) & ~static_cast<std::size_t>(3); };
      return 12 + pad(head_[6] | head_[7] << 8) + pad(head_[8] | head_[9] << 8) - already;
    }
    const std::size_t units = head_.size() == 8
                                  ? (head_[4] | head_[5] << 8 | head_[6] << 16 | static_cast<std::size_t>(head_[7]) << 24)
                                  : (head_[2] | head_[3] << 8);
    return std::max<std::size_t>(units * 4, head_.size()) - already;
  }

  std::vector<unsigned char> head_;
  std::size_t seen_ = 0, total_ = 0;
  bool setup_ = true, lost_ = false;
};

struct Pair {
  int Number;
  Direction Up, Down;  // client to server, server to client
  Requests Sent{};
};

sockaddr_un DisplayAddress(int number, bool abstract, socklen_t& length) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const int n = std::snprintf(address.sun_path + (abstract ? 1 : 0), sizeof address.sun_path - 1,
                              "/tmp/.X11-unix/X%d", number);
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + n + (abstract ? 1 : 0));
  return address;
}

int ConnectToServer(int number) {
  for (const bool abstract : {true, false}) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    socklen_t length;
    const sockaddr_un address = DisplayAddress(number, abstract, length);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) return fd;
    close(fd);
  }
  return -1;
}

int Listen(int number, bool abstract) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  socklen_t length;
  const sockaddr_un address = DisplayAddress(number, abstract, length);
  if (!abstract) unlink(address.sun_path);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || listen(fd, 16) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

std::string filePath;
void RemoveFileSocket(int) {
  if (!filePath.empty()) unlink(filePath.c_str());
  _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    std::fprintf(stderr, "usage: bench_xdelay LISTEN SERVER MICROSECONDS [LOG]\n");
    return 2;
  }
  const int listenNumber = std::atoi(argv[1]), serverNumber = std::atoi(argv[2]);
  const std::int64_t delayNs = std::atoll(argv[3]) * 1000;
  FILE* log = argc == 5 ? std::fopen(argv[4], "w") : nullptr;
  if (argc == 5 && !log) {
    std::perror(argv[4]);
    return 1;
  }
  // The kernel's default slack of 50 us would blur a delay of a few hundred.
  prctl(PR_SET_TIMERSLACK, 1UL);
  signal(SIGPIPE, SIG_IGN);

  // The abstract name decides: if another server or proxy has it, this number is taken.
  const int abstractFd = Listen(listenNumber, true);
  if (abstractFd < 0) {
    std::fprintf(stderr, "bench_xdelay: display :%d is taken\n", listenNumber);
    return 3;
  }
  filePath = "/tmp/.X11-unix/X" + std::to_string(listenNumber);
  const int fileFd = Listen(listenNumber, false);  // a client without abstract sockets still finds it
  signal(SIGTERM, RemoveFileSocket);
  signal(SIGINT, RemoveFileSocket);
  std::printf("ready\n");
  std::fflush(stdout);

  std::vector<std::unique_ptr<Pair>> pairs;
  int connections = 0;
  std::vector<char> buffer(1 << 20);
  for (;;) {
    // Wait for input from anyone, for a receiver that can take more, or for the next chunk due.
    std::vector<pollfd> fds;
    std::vector<Direction*> owners;  // null for the listening sockets
    for (const int fd : {abstractFd, fileFd})
      if (fd >= 0) {
        fds.push_back({fd, POLLIN, 0});
        owners.push_back(nullptr);
      }
    std::int64_t next = INT64_MAX;
    const std::int64_t now = NowNs();
    for (auto& pair : pairs)
      for (Direction* d : {&pair->Up, &pair->Down}) {
        if (!d->Closed) {
          fds.push_back({d->From, POLLIN, 0});
          owners.push_back(d);
        }
        if (!d->Held.empty()) {
          if (d->Held.front().DueNs <= now) {
            fds.push_back({d->To, POLLOUT, 0});
            owners.push_back(d);
          } else {
            next = std::min(next, d->Held.front().DueNs);
          }
        }
      }
    timespec wait{}, *timeout = nullptr;
    if (next != INT64_MAX) {
      const std::int64_t ns = std::max<std::int64_t>(0, next - now);
      wait.tv_sec = static_cast<time_t>(ns / 1000000000);
      wait.tv_nsec = static_cast<long>(ns % 1000000000);
      timeout = &wait;
    }
    if (ppoll(fds.data(), fds.size(), timeout, nullptr) < 0 && errno != EINTR) {
      std::perror("ppoll");
      return 1;
    }
    const std::int64_t at = NowNs();
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      Direction* d = owners[i];
      if (!d) {
        const int client = accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) continue;
        const int server = ConnectToServer(serverNumber);
        if (server < 0) {
          close(client);
          continue;
        }
        fcntl(server, F_SETFL, O_NONBLOCK);
        auto pair = std::make_unique<Pair>();
        pair->Number = ++connections;
        pair->Up.From = pair->Down.To = client;
        pair->Up.To = pair->Down.From = server;
        pairs.push_back(std::move(pair));
        continue;
      }
      if (fds[i].events & POLLIN) {
        const ssize_t got = read(d->From, buffer.data(), buffer.size());
        if (got > 0) {
          d->Held.push_back({at + delayNs, std::string(buffer.data(), static_cast<std::size_t>(got))});
          if (log) {
            int number = 0;
            bool toServer = false;
            std::string ended = "-";
            for (auto& pair : pairs)
              if (&pair->Up == d || &pair->Down == d) {
                number = pair->Number;
                toServer = &pair->Up == d;
                if (toServer) ended = pair->Sent.Ended(d->Held.back().Bytes);
              }
            std::fprintf(log, "%lld %c %d %zd %u %s\n", static_cast<long long>(at / 1000), toServer ? 'c' : 's', number,
                         got, static_cast<unsigned char>(buffer[0]), ended.c_str());
            std::fflush(log);
          }
        } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
          d->Closed = true;
        }
      } else if (fds[i].events & POLLOUT) {
        // Pass on every chunk now due, as far as the receiver takes it.
        while (!d->Held.empty() && d->Held.front().DueNs <= at) {
          const std::string& bytes = d->Held.front().Bytes;
          const ssize_t put = write(d->To, bytes.data() + d->Written, bytes.size() - d->Written);
          if (put < 0) {
            if (errno == EAGAIN || errno == EINTR) break;
            d->Held.clear();  // the receiver has gone
            d->Closed = true;
            break;
          }
          d->Written += static_cast<std::size_t>(put);
          if (d->Written < bytes.size()) break;
          d->Held.pop_front();
          d->Written = 0;
        }
      }
    }
    // A pair ends once either side has gone and what it sent has been passed on.
    for (std::size_t i = 0; i < pairs.size();) {
      Pair& p = *pairs[i];
      const bool done = (p.Up.Closed && p.Up.Held.empty()) || (p.Down.Closed && p.Down.Held.empty());
      if (done) {
        close(p.Up.From);
        close(p.Up.To);
        pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
  }
}
