// The vnc driver measured from a viewer's side: bevel-demo on the vnc driver, and a
// minimal RFB viewer in this process (raw encoding, 32-bit pixels, so the bytes are
// the pixels of the rectangles the driver sends plus the protocol's headers):
//   - each of the first fourteen presses of data/demo.script (move, press, release):
//     the time from sending the press to the end of the last update it caused (no
//     further update for 30 ms), and the bytes of those updates;
//   - the whole frame asked for: its time and bytes, the cost of a viewer that got
//     the whole picture at every change;
//   - the program's CPU time over two idle seconds, with no viewer and with one
//     connected (from /proc/PID/stat), and the same for mirror=vnc on the memory
//     driver with no viewer.
// Prints a Markdown table; MEASURE_SUMMARY=FILE also writes the figures as KEY=VALUE
// lines (for the limits table of make bench). Run from anywhere:
//   bevel-measure-vnc DEMO DATA_DIR SCRIPT
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void die(const std::string& why) {
  std::fprintf(stderr, "bevel-measure-vnc: %s\n", why.c_str());
  std::exit(1);
}

int free_port() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  close(s);
  return ntohs(a.sin_port);
}

pid_t start_program(const std::string& program, const std::string& dir, const std::string& driver) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    setenv("BEVEL_DRIVER", driver.c_str(), 1);
    unsetenv("BEVEL_INPUT");
    const int null = ::open("/dev/null", O_WRONLY);
    dup2(null, 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

void stop_program(pid_t pid) {
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
}

// User + system CPU time of a process, in clock ticks.
long cpu_ticks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  const size_t close_paren = text.rfind(')');
  if (close_paren == std::string::npos) return -1;
  std::istringstream fields(text.substr(close_paren + 2));
  std::string f;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::stol(f);
    if (i == 15) stime = std::stol(f);
  }
  return utime + stime;
}

double idle_cpu_ms(pid_t pid, double seconds) {
  const long before = cpu_ticks(pid);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const long after = cpu_ticks(pid);
  return double(after - before) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

class Viewer {
 public:
  bool connect_to(int port, double timeout_s) {
    const auto end = Clock::now() + std::chrono::duration<double>(timeout_s);
    while (Clock::now() < end) {
      fd_ = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(uint16_t(port));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) break;
      close(fd_);
      fd_ = -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (fd_ < 0) return false;
    const int on = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    char version[12];
    read_exact(version, 12);
    send_all("RFB 003.008\n", 12);
    uint8_t count = 0;
    read_exact(&count, 1);
    std::vector<uint8_t> types(count);
    read_exact(types.data(), count);
    const uint8_t none = 1;
    send_all(&none, 1);
    uint8_t result[4];
    read_exact(result, 4);
    const uint8_t shared = 1;
    send_all(&shared, 1);
    uint8_t init[24];
    read_exact(init, 24);
    width_ = init[0] << 8 | init[1];
    height_ = init[2] << 8 | init[3];
    const uint32_t name_length = uint32_t(init[20]) << 24 | init[21] << 16 | init[22] << 8 | init[23];
    std::vector<char> name(name_length);
    read_exact(name.data(), name_length);
    // 32 bits a pixel, 8 bits a colour, little-endian, true colour; raw encoding only.
    const uint8_t format[20] = {0, 0, 0, 0, 32, 24, 0, 1, 0, 255, 0, 255, 0, 255, 16, 8, 0, 0, 0, 0};
    send_all(format, sizeof format);
    const uint8_t encodings[8] = {2, 0, 0, 1, 0, 0, 0, 0};
    send_all(encodings, sizeof encodings);
    return true;
  }

  void request(bool incremental) {
    const uint8_t m[10] = {3, uint8_t(incremental), 0, 0, 0, 0, uint8_t(width_ >> 8), uint8_t(width_),
                           uint8_t(height_ >> 8), uint8_t(height_)};
    send_all(m, sizeof m);
  }

  void pointer(int x, int y, int mask) {
    const uint8_t m[6] = {5, uint8_t(mask), uint8_t(x >> 8), uint8_t(x), uint8_t(y >> 8), uint8_t(y)};
    send_all(m, sizeof m);
  }

  // Reads one server message within `timeout_ms`; true for a framebuffer update
  // (its bytes added to *bytes), false when none came.
  bool read_update(int timeout_ms, size_t* bytes) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return false;
    uint8_t type = 0;
    read_exact(&type, 1);
    if (type == 2) return read_update(timeout_ms, bytes);  // bell
    if (type == 3) {                                       // cut text
      uint8_t h[7];
      read_exact(h, 7);
      std::vector<char> text(uint32_t(h[3]) << 24 | h[4] << 16 | h[5] << 8 | h[6]);
      read_exact(text.data(), text.size());
      return read_update(timeout_ms, bytes);
    }
    if (type != 0) die("unexpected server message " + std::to_string(type));
    uint8_t h[3];
    read_exact(h, 3);
    const int rects = h[1] << 8 | h[2];
    size_t total = 4;
    std::vector<char> pixels;
    for (int i = 0; i < rects; ++i) {
      uint8_t r[12];
      read_exact(r, 12);
      const int w = r[4] << 8 | r[5], hh = r[6] << 8 | r[7];
      pixels.resize(size_t(w) * hh * 4);
      read_exact(pixels.data(), pixels.size());
      total += 12 + pixels.size();
    }
    *bytes += total;
    return true;
  }

  void close_connection() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  int width() const { return width_; }
  int height() const { return height_; }

 private:
  void read_exact(void* out, size_t n) {
    auto* p = static_cast<uint8_t*>(out);
    while (n > 0) {
      const ssize_t r = read(fd_, p, n);
      if (r <= 0) die("the connection ended");
      p += r, n -= size_t(r);
    }
  }
  void send_all(const void* data, size_t n) {
    if (send(fd_, data, n, MSG_NOSIGNAL) != ssize_t(n)) die("cannot send to the server");
  }

  int fd_ = -1;
  int width_ = 0, height_ = 0;
};

struct Press {
  int x, y, mask;
};

// The presses of the script's first fourteen (move, press, release triples).
std::vector<Press> presses_of(const std::string& script) {
  std::ifstream in(script);
  std::string line;
  std::vector<Press> presses;
  while (std::getline(in, line)) {
    std::istringstream w(line.substr(0, line.find('#')));
    std::string verb, button;
    int x = 0, y = 0;
    if (!(w >> verb >> x >> y) || verb != "press") continue;
    w >> button;
    presses.push_back({x, y, button == "right" ? 4 : button == "middle" ? 2 : 1});
  }
  if (presses.size() > 14) presses.resize(14);
  return presses;
}

// Updates that come until `quiet_ms` pass without one: the time to the last, in ms.
double settle(Viewer& v, Clock::time_point from, size_t* bytes, int* updates) {
  Clock::time_point last = from;
  while (v.read_update(30, bytes)) {
    last = Clock::now();
    ++*updates;
    v.request(true);
  }
  return std::chrono::duration<double, std::milli>(last - from).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) die("usage: bevel-measure-vnc DEMO DATA_DIR SCRIPT");
  char* full = realpath(argv[1], nullptr);
  if (full == nullptr) die(std::string("no program ") + argv[1]);
  const std::string demo = full, data = argv[2];
  std::free(full);
  const std::vector<Press> presses = presses_of(argv[3]);
  if (presses.empty()) die(std::string("no presses in ") + argv[3]);

  // Idle, nobody watching: the vnc driver, and mirror=vnc on the memory driver.
  int port = free_port();
  pid_t pid = start_program(demo, data, "vnc 640x480x256 port=" + std::to_string(port));
  Viewer probe;
  if (!probe.connect_to(port, 20)) die("the demo on the vnc driver does not answer");
  size_t ignored = 0;
  probe.request(false);
  probe.read_update(5000, &ignored);
  probe.close_connection();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const double idle_alone = idle_cpu_ms(pid, 2.0);

  Viewer v;
  if (!v.connect_to(port, 5)) die("cannot connect");
  size_t frame_bytes = 0;
  const auto asked = Clock::now();
  v.request(false);
  if (!v.read_update(5000, &frame_bytes)) die("no first picture");
  const double frame_ms = std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
  v.request(true);
  const double idle_watched = idle_cpu_ms(pid, 2.0);

  std::vector<double> times;
  size_t press_bytes = 0;
  int changed = 0, updates = 0;
  for (const Press& p : presses) {
    v.pointer(p.x, p.y, 0);
    size_t bytes = 0;
    settle(v, Clock::now(), &bytes, &updates);  // a move changes nothing; drained anyway
    bytes = 0;
    int got = 0;
    const auto sent = Clock::now();
    v.pointer(p.x, p.y, p.mask);
    const double ms = settle(v, sent, &bytes, &got);
    v.pointer(p.x, p.y, 0);
    size_t release_bytes = 0;
    settle(v, Clock::now(), &release_bytes, &updates);
    if (got == 0) continue;
    times.push_back(ms);
    press_bytes += bytes;
    ++changed;
    updates += got;
  }
  // The whole frame again, as a viewer sent everything would get it at each change.
  size_t whole_bytes = 0;
  const auto again = Clock::now();
  v.request(false);
  while (whole_bytes < size_t(v.width()) * v.height() * 4) {
    if (!v.read_update(5000, &whole_bytes)) die("no whole picture");
  }
  const double whole_ms = std::chrono::duration<double, std::milli>(Clock::now() - again).count();
  v.close_connection();
  stop_program(pid);

  port = free_port();
  pid = start_program(demo, data, "memory 640x480x256 mirror=vnc:port=" + std::to_string(port));
  Viewer mirror_probe;
  if (!mirror_probe.connect_to(port, 20)) die("the demo with mirror=vnc does not answer");
  mirror_probe.close_connection();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const double idle_mirror = idle_cpu_ms(pid, 2.0);
  stop_program(pid);

  std::sort(times.begin(), times.end());
  const double median = times.empty() ? 0 : times[times.size() / 2];
  const double worst = times.empty() ? 0 : times.back();
  const double mean_bytes = changed ? double(press_bytes) / changed : 0;
  std::printf("| vnc driver, 640x480x256, raw encoding | figure |\n|---|---|\n");
  std::printf("| presses that changed the picture | %d of %zu |\n", changed, presses.size());
  std::printf("| bytes sent per press (mean) | %.0f |\n", mean_bytes);
  std::printf("| bytes of the whole frame | %zu |\n", whole_bytes);
  std::printf("| bytes per press / whole frame | %.4f |\n", mean_bytes / double(whole_bytes));
  std::printf("| press to its last rectangle, median / worst | %.2f ms / %.2f ms |\n", median, worst);
  std::printf("| whole frame asked to received | %.2f ms (first: %.2f ms) |\n", whole_ms, frame_ms);
  std::printf("| press time / whole-frame time (median) | %.3f |\n", median / whole_ms);
  std::printf("| CPU over 2 s idle: no viewer / one viewer | %.0f ms / %.0f ms |\n", idle_alone, idle_watched);
  std::printf("| CPU over 2 s idle: memory with mirror=vnc, no viewer | %.0f ms |\n", idle_mirror);
  if (const char* summary = std::getenv("MEASURE_SUMMARY"); summary != nullptr && *summary != '\0') {
    std::FILE* f = std::fopen(summary, "w");
    if (f == nullptr) die(std::string(summary) + ": " + std::strerror(errno));
    std::fprintf(f, "presses=%zu\npresses_changed=%d\nbytes_press=%.0f\nbytes_frame=%zu\n", presses.size(), changed,
                 mean_bytes, whole_bytes);
    std::fprintf(f, "press_median_ms=%.2f\npress_worst_ms=%.2f\nwhole_frame_ms=%.2f\n", median, worst, whole_ms);
    if (std::fclose(f) != 0) die(std::string(summary) + ": " + std::strerror(errno));
  }
  return worst < 5.0 && idle_alone == 0 && idle_mirror == 0 ? 0 : 3;
}
