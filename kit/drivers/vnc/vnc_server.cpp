// The vnc driver's RFB server on libvncserver.
#include "kit/drivers/vnc/vnc_server.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <pthread.h>
#include <rfb/rfb.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

// Declared without C linkage of its own.
extern "C" {
#include <rfb/rfbregion.h>
}

#include <cerrno>
#include <cstring>

#include "kit/drivers/vnc/vnc_keys.h"

namespace bevel::kit {
namespace {

// A password longer than this is no password but a file named by mistake; VNC
// authentication uses the first eight characters.
constexpr size_t kMaxPasswordBytes = 256;
// Input waiting for the program's thread beyond this is dropped: a viewer flooding
// events while the program is busy must not grow the queue without end.
constexpr size_t kMaxQueuedInput = 4096;

// A viewer's own state, on libvncserver's client record.
struct Viewer {
  int buttons = 0;     // RFB button mask last sent
  int x = -1, y = -1;  // where the pointer was last sent
  int held = 0;        // modifiers held
};

VncServer* server_of(rfbClientPtr cl) { return static_cast<VncServer*>(cl->screen->screenData); }

void quiet_log(const char*, ...) {}

void on_gone(rfbClientPtr cl) {
  auto* viewer = static_cast<Viewer*>(cl->clientData);
  if (viewer == nullptr) return;  // refused: never counted
  delete viewer;
  cl->clientData = nullptr;
  server_of(cl)->leave();
}

rfbNewClientAction on_new(rfbClientPtr cl) {
  VncServer* server = server_of(cl);
  if (!server->admit()) return RFB_CLIENT_REFUSE;
  cl->clientData = new Viewer;
  cl->clientGoneHook = on_gone;
  cl->viewOnly = server->view_only() ? TRUE : FALSE;
  return RFB_CLIENT_ACCEPT;
}

// RFB button bits: 1 left, 2 middle, 4 right (8 and 16 are the wheel).
constexpr struct {
  int bit, button;
} kButtons[] = {{1, M_LEFT}, {2, M_MIDDLE}, {4, M_RIGHT}};

void on_pointer(int mask, int x, int y, rfbClientPtr cl) {
  auto* viewer = static_cast<Viewer*>(cl->clientData);
  VncServer* server = server_of(cl);
  if (viewer == nullptr || server->view_only()) return;
  // Viewers send the position with every button change: only a move is a motion.
  if (x != viewer->x || y != viewer->y) server->queue({VncInput::Kind::motion, x, y});
  viewer->x = x, viewer->y = y;
  for (const auto& b : kButtons) {
    if ((mask & b.bit) == (viewer->buttons & b.bit)) continue;
    server->queue({VncInput::Kind::button, x, y, b.button, (mask & b.bit) != 0});
  }
  viewer->buttons = mask;
}

void on_key(rfbBool down, rfbKeySym keysym, rfbClientPtr cl) {
  auto* viewer = static_cast<Viewer*>(cl->clientData);
  VncServer* server = server_of(cl);
  if (viewer == nullptr || server->view_only()) return;
  if (vnc_modifier_key(keysym, down != 0, &viewer->held) || !down) return;
  const int key = vnc_key_code(keysym, viewer->held);
  if (key < 0) return;
  VncInput in{VncInput::Kind::key};
  in.key = key;
  in.kbstat = viewer->held;
  server->queue(in);
}

// Why listening on the address and port fails, by trying it: libvncserver only logs it.
std::string listen_failure(const VncOptions& o) {
  const bool six = o.listen.find(':') != std::string::npos;
  sockaddr_storage at{};
  socklen_t length = 0;
  if (six) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&at);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(uint16_t(o.port));
    inet_pton(AF_INET6, o.listen.c_str(), &a->sin6_addr);
    length = sizeof *a;
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&at);
    a->sin_family = AF_INET;
    a->sin_port = htons(uint16_t(o.port));
    inet_pton(AF_INET, o.listen.c_str(), &a->sin_addr);
    length = sizeof *a;
  }
  const int fd = socket(six ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int why = fd < 0 ? errno : 0;
  const int on = 1;
  if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&at), length) != 0) why = errno;
  if (fd >= 0) close(fd);
  return why != 0 ? std::strerror(why) : "the server did not start";
}

std::string where(const VncOptions& o) {
  return (o.listen.find(':') != std::string::npos ? "[" + o.listen + "]" : o.listen) + ":" + std::to_string(o.port);
}

}  // namespace

namespace {

// The first line of the password file, or *error set.
void read_password_line(const std::string& path, std::string* password, std::string* error) {
  const std::string what = "password file " + path + ": ";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    *error = what + "cannot open: " + std::strerror(errno);
    return;
  }
  struct stat st {};
  std::string text;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = what + "not a regular file";
  } else if ((st.st_mode & 077) != 0) {
    *error = what + "others than its owner can read it (chmod 600 " + path + ")";
  } else {
    char buf[kMaxPasswordBytes + 2];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      *error = what + "cannot read: " + std::strerror(errno);
    } else {
      text.assign(buf, size_t(n));
      explicit_bzero(buf, sizeof buf);
    }
  }
  close(fd);
  if (!error->empty()) return;
  const size_t end = text.find_first_of("\r\n");
  if (end == std::string::npos && text.size() > kMaxPasswordBytes) {
    *error = what + "its first line is longer than " + std::to_string(kMaxPasswordBytes) + " bytes";
  } else {
    password->assign(text, 0, end);
    if (password->empty()) *error = what + "its first line is empty (the password goes there)";
  }
  explicit_bzero(text.data(), text.size());
}

}  // namespace

bool read_vnc_password(const std::string& path, std::string* password, std::string* error) {
  std::string why;
  read_password_line(path, password, &why);
  if (why.empty()) return true;
  explicit_bzero(password->data(), password->size());
  password->clear();
  *error = why;
  return false;
}

VncServer::VncServer() {
  if (pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
}

VncServer::~VncServer() {
  stop();
  explicit_bzero(password_.data(), password_.size());
  for (int fd : wake_) {
    if (fd >= 0) close(fd);
  }
}

bool VncServer::start(const VncOptions& options, const std::string& password, int width, int height,
                      int bytes_per_pixel, bool verbose, std::string* error) {
  stop();
  if (!verbose) rfbLog = rfbErr = quiet_log;
  options_ = options;
  password_ = password;
  width_ = width;
  height_ = height;
  row_bytes_ = size_t(width) * bytes_per_pixel;
  pixels_.assign(row_bytes_ * height, 0);

  rfbScreenInfoPtr s = bytes_per_pixel == 2 ? rfbGetScreen(nullptr, nullptr, width, height, 5, 3, 2)
                                            : rfbGetScreen(nullptr, nullptr, width, height, 8, 3, 4);
  if (s == nullptr) {
    *error = "cannot make an RFB server of " + std::to_string(width) + "x" + std::to_string(height);
    return false;
  }
  // The pixels as the frame holds them: RGB555 as it stands, and 0x00RRGGBB.
  if (bytes_per_pixel == 2) {
    s->serverFormat.depth = 15;
    s->serverFormat.redShift = 10, s->serverFormat.greenShift = 5, s->serverFormat.blueShift = 0;
  } else {
    s->serverFormat.redShift = 16, s->serverFormat.greenShift = 8, s->serverFormat.blueShift = 0;
  }
  s->frameBuffer = reinterpret_cast<char*>(pixels_.data());
  s->desktopName = "bevel";
  s->alwaysShared = TRUE;
  s->cursor = nullptr;  // the viewers' own pointer; nothing is drawn into the frame
  // Sent as soon as asked: a pause to gather more would only delay a press's picture.
  // Not 0: libvncserver's sending threads sleep that long while a viewer logs in.
  s->deferUpdateTime = 1;
  s->screenData = this;
  s->newClientHook = on_new;
  s->ptrAddEvent = on_pointer;
  s->kbdAddEvent = on_key;
  s->httpDir = nullptr;
  s->port = 0, s->ipv6port = 0;
  if (options.listen.find(':') != std::string::npos) {
    listen6_ = options.listen;
    s->listen6Interface = listen6_.data();
    s->ipv6port = options.port;
  } else {
    inet_pton(AF_INET, options.listen.c_str(), &s->listenInterface);
    s->port = options.port;
  }
  if (!password_.empty()) {
    password_list_[0] = password_.data();
    s->authPasswdData = static_cast<void*>(password_list_);
    s->passwordCheck = rfbCheckPasswordByList;
  }
  screen_ = s;
  rfbInitServer(s);
  if (s->listenSock == RFB_INVALID_SOCKET && s->listen6Sock == RFB_INVALID_SOCKET) {
    *error = "cannot listen on " + where(options) + ": " + listen_failure(options);
    rfbScreenCleanup(s);
    screen_ = nullptr;
    return false;
  }
  region_ = sraRgnCreate();
  // A viewer that goes away mid-write must not end the program with SIGPIPE: the
  // server's threads, started here, keep the signal blocked.
  sigset_t pipe_signal, before;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
  rfbRunEventLoop(s, -1, TRUE);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return true;
}

void VncServer::stop() {
  if (screen_ == nullptr) return;
  // A viewer that stopped reading holds its sending thread in a write: cut every
  // connection first, so that the threads end now and the program's end waits for none.
  rfbClientIteratorPtr it = rfbGetClientIterator(screen_);
  while (rfbClientPtr cl = rfbClientIteratorNext(it)) {
    if (cl->sock != RFB_INVALID_SOCKET) shutdown(cl->sock, SHUT_RDWR);
  }
  rfbReleaseClientIterator(it);
  rfbShutdownServer(screen_, TRUE);
  rfbScreenCleanup(screen_);
  screen_ = nullptr;
  sraRgnDestroy(static_cast<sraRegion*>(region_));
  region_ = nullptr;
  viewers_ = 0;
  joined_ = false;
  std::lock_guard<std::mutex> hold(input_lock_);
  input_.clear();
}

void VncServer::add_changed(int y, int x0, int x1) { add_changed_area(x0, y, x1 - x0, 1); }

void VncServer::add_changed_area(int x, int y, int w, int h) {
  sraRegion* row = sraRgnCreateRect(x, y, x + w, y + h);
  sraRgnOr(static_cast<sraRegion*>(region_), row);
  sraRgnDestroy(row);
}

void VncServer::send_changed() {
  auto* region = static_cast<sraRegion*>(region_);
  if (screen_ == nullptr || sraRgnEmpty(region)) return;
  rfbMarkRegionAsModified(screen_, region);
  sraRgnMakeEmpty(region);
}

bool VncServer::admit() {
  int now = viewers_.load();
  do {
    if (now >= options_.clients) return false;
  } while (!viewers_.compare_exchange_weak(now, now + 1));
  joined_ = true;
  wake();
  return true;
}

void VncServer::leave() { --viewers_; }

void VncServer::queue(const VncInput& in) {
  {
    std::lock_guard<std::mutex> hold(input_lock_);
    if (input_.size() >= kMaxQueuedInput) return;
    input_.push_back(in);
  }
  wake();
}

void VncServer::wake() {
  const char byte = 1;
  if (wake_[1] >= 0) (void)!write(wake_[1], &byte, 1);
  if (waker_) waker_();
}

void VncServer::drain_wake() {
  char buf[256];
  while (wake_[0] >= 0 && read(wake_[0], buf, sizeof buf) > 0) {
  }
}

std::vector<VncInput> VncServer::take_input() {
  drain_wake();
  std::lock_guard<std::mutex> hold(input_lock_);
  std::vector<VncInput> taken;
  taken.swap(input_);
  return taken;
}

}  // namespace bevel::kit
