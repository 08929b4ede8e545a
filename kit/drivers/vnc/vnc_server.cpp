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
// Exported by libvncserver (its own shutdown iterates so) but left out of its header:
// an iterator that also returns connections already closed and not yet freed.
rfbClientIteratorPtr rfbGetClientIteratorWithClosed(rfbScreenInfoPtr screen);
}

#include <algorithm>
#include <array>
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
// Connections that may be logging in at once, at the least (else as many as clients=).
constexpr int kMinLoginSlots = 8;
// Distinct pointer looks kept (their colours); past this the pointer keeps its last look.
constexpr size_t kMaxCursors = 256;

// A viewer's own state, on libvncserver's client record.
struct Viewer {
  int buttons = 0;                          // RFB button mask last sent
  std::atomic<int> x{-1}, y{-1};            // where its pointer was last sent
  int held = 0;                             // modifiers held
  std::atomic<bool> login_finished{false};  // past its first request for a picture
  std::atomic<bool> logged_in{false};       // and counted against clients=
};

// Cuts a connection from any thread: its own threads then see it closed and end it.
// Under the lock libvncserver closes the socket with, so the descriptor is its own.
void cut(rfbClientPtr cl) {
  pthread_mutex_lock(&cl->updateMutex);
  if (cl->sock != RFB_INVALID_SOCKET) shutdown(cl->sock, SHUT_RDWR);
  pthread_mutex_unlock(&cl->updateMutex);
}

// Whether any connection, closed or not, is still in the server's list. The iterator
// holds a reference to each connection it returns, so none is freed under it.
bool has_connections(rfbScreenInfoPtr screen) {
  rfbClientIteratorPtr it = rfbGetClientIteratorWithClosed(screen);
  const bool any = rfbClientIteratorNext(it) != nullptr;
  rfbReleaseClientIterator(it);
  return any;
}

VncServer* server_of(rfbClientPtr cl) { return static_cast<VncServer*>(cl->screen->screenData); }

void quiet_log(const char*, ...) {}

void on_gone(rfbClientPtr cl) {
  auto* viewer = static_cast<Viewer*>(cl->clientData);
  if (viewer == nullptr) return;  // refused: never counted
  server_of(cl)->leave(cl, viewer->logged_in, viewer->login_finished);
  cl->clientData = nullptr;
  delete viewer;
}

rfbNewClientAction on_new(rfbClientPtr cl) {
  VncServer* server = server_of(cl);
  cl->clientData = new Viewer;
  if (!server->begin_login(cl)) {
    delete static_cast<Viewer*>(cl->clientData);
    cl->clientData = nullptr;
    return RFB_CLIENT_REFUSE;
  }
  cl->clientGoneHook = on_gone;
  cl->viewOnly = server->view_only() ? TRUE : FALSE;
  return RFB_CLIENT_ACCEPT;
}

// Called on a viewer's sending thread before each picture: before the first, it has
// logged in (greeting, password, initialisation, a request), and counts from now on;
// one past clients= is cut before it is sent a pixel.
void on_display(rfbClientPtr cl) {
  auto* viewer = static_cast<Viewer*>(cl->clientData);
  if (viewer == nullptr || viewer->login_finished) return;
  viewer->login_finished = true;
  if (server_of(cl)->finish_login(cl)) {
    viewer->logged_in = true;
  } else {
    cut(cl);
  }
}

rfbCursor* on_cursor(rfbClientPtr cl) { return server_of(cl)->cursor(); }

// RFB button bits: 1 left, 2 middle, 4 right (8 and 16 are the wheel).
constexpr struct {
  int bit, button;
} kButtons[] = {{1, M_LEFT}, {2, M_MIDDLE}, {4, M_RIGHT}};

void on_pointer(int mask, int x, int y, rfbClientPtr cl) {
  auto* viewer = static_cast<Viewer*>(cl->clientData);
  VncServer* server = server_of(cl);
  if (viewer == nullptr || server->view_only() || (viewer->login_finished && !viewer->logged_in)) return;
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
  if (viewer == nullptr || server->view_only() || (viewer->login_finished && !viewer->logged_in)) return;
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

// A pointer look as libvncserver sends it: the arrow's bitmaps (fill as the
// foreground, fill and outline as the mask) and the same in the served pixel format
// (for the rich-cursor encoding), both made here so that the sending threads only read.
struct VncServer::Cursor {
  static constexpr int kRowBytes = (PointerShape::width + 7) / 8;
  rfbCursor shape{};
  std::array<uint8_t, kRowBytes * PointerShape::height> source{}, mask{};
  std::vector<uint8_t> rich;
  VncPointer look;

  Cursor(const VncPointer& p, int bytes_per_pixel) : look(p) {
    const PointerShape& arrow = kit_pointer_shape();
    auto pixel = [&](Rgb c) -> uint32_t {
      return bytes_per_pixel == 2 ? uint32_t(c.r >> 3) << 10 | uint32_t(c.g >> 3) << 5 | uint32_t(c.b >> 3)
                                  : uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
    };
    const uint32_t fill = pixel(p.fill), outline = pixel(p.outline);
    rich.assign(size_t(PointerShape::width) * PointerShape::height * bytes_per_pixel, 0);
    for (int y = 0; y < PointerShape::height; ++y) {
      const uint16_t f = p.visible ? arrow.fill[y] : 0, o = p.visible ? arrow.outline[y] : 0;
      // Row bits (width - 1 - x) as bitmap bytes, most significant bit first.
      const uint16_t fore = uint16_t(f << (kRowBytes * 8 - PointerShape::width));
      const uint16_t shown = uint16_t((f | o) << (kRowBytes * 8 - PointerShape::width));
      source[y * kRowBytes] = uint8_t(fore >> 8), source[y * kRowBytes + 1] = uint8_t(fore);
      mask[y * kRowBytes] = uint8_t(shown >> 8), mask[y * kRowBytes + 1] = uint8_t(shown);
      for (int x = 0; x < PointerShape::width; ++x) {
        const uint16_t bit = uint16_t(1u << (PointerShape::width - 1 - x));
        if (((f | o) & bit) == 0) continue;
        // In the frame's own byte order, as its pixels are served.
        uint8_t* at = &rich[(size_t(y) * PointerShape::width + x) * bytes_per_pixel];
        const uint32_t v = (f & bit) ? fill : outline;
        if (bytes_per_pixel == 2) {
          const uint16_t v16 = uint16_t(v);
          std::memcpy(at, &v16, 2);
        } else {
          std::memcpy(at, &v, 4);
        }
      }
    }
    shape.width = PointerShape::width, shape.height = PointerShape::height;
    shape.xhot = shape.yhot = 0;
    shape.source = source.data();
    shape.mask = mask.data();
    shape.richSource = rich.data();
    shape.foreRed = uint16_t(p.fill.r * 257), shape.foreGreen = uint16_t(p.fill.g * 257);
    shape.foreBlue = uint16_t(p.fill.b * 257);
    shape.backRed = uint16_t(p.outline.r * 257), shape.backGreen = uint16_t(p.outline.g * 257);
    shape.backBlue = uint16_t(p.outline.b * 257);
  }
};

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
  // No cursor of the screen's own, which libvncserver would draw into the frame for
  // viewers that cannot take a shape: those see the picture alone. The others are
  // sent the kit's pointer as a shape (on_cursor) and its position (show_pointer).
  s->cursor = nullptr;
  s->getCursorPtr = on_cursor;
  s->displayHook = on_display;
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
  bytes_per_pixel_ = bytes_per_pixel;
  cursor_ = cursor_for(VncPointer{});
  pointer_known_ = false;
  screen_ = s;
  rfbInitServer(s);
  if (s->listenSock == RFB_INVALID_SOCKET && s->listen6Sock == RFB_INVALID_SOCKET) {
    *error = "cannot listen on " + where(options) + ": " + listen_failure(options);
    rfbScreenCleanup(s);
    screen_ = nullptr;
    return false;
  }
  region_ = sraRgnCreate();
  // The server's threads, started here, and the viewers' threads they start keep
  // these blocked: a viewer that goes away mid-write must not end the program with
  // SIGPIPE, and a signal asking the program to end goes to the program's own thread,
  // where it ends the driver's wait at once (that wait needs no time-out to see it).
  sigset_t kept_out, before;
  sigemptyset(&kept_out);
  for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&kept_out, sig);
  pthread_sigmask(SIG_BLOCK, &kept_out, &before);
  stopping_ = false;
  watchdog_ = std::thread([this] { watch_logins(); });
  rfbRunEventLoop(s, -1, TRUE);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return true;
}

void VncServer::stop() {
  if (screen_ == nullptr) {
    cursors_.clear();  // a start that failed made one
    return;
  }
  {
    std::lock_guard<std::mutex> hold(login_lock_);
    stopping_ = true;
  }
  login_wake_.notify_all();
  if (watchdog_.joinable()) watchdog_.join();
  // A viewer that stopped reading holds its sending thread in a write: cut every
  // connection first, so that the threads end now and the program's end waits for none.
  rfbClientIteratorPtr it = rfbGetClientIterator(screen_);
  while (rfbClientPtr cl = rfbClientIteratorNext(it)) cut(cl);
  rfbReleaseClientIterator(it);
  // Each cut connection's own thread then ends it and frees it; the server's shutdown
  // would close and free the same connections meanwhile (a use after free, seen as a
  // crash at the program's end). So wait, a bounded time, until they have all gone.
  for (int waited = 0; waited < 2000 && has_connections(screen_); waited += 5) usleep(5000);
  rfbShutdownServer(screen_, TRUE);
  rfbScreenCleanup(screen_);
  screen_ = nullptr;
  sraRgnDestroy(static_cast<sraRegion*>(region_));
  region_ = nullptr;
  viewers_ = 0;
  logging_in_ = 0;
  joined_ = false;
  logins_.clear();
  cursor_ = nullptr;
  cursors_.clear();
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

bool VncServer::begin_login(rfbClientPtr cl) {
  {
    std::lock_guard<std::mutex> hold(login_lock_);
    if (stopping_ || int(logins_.size()) >= std::max(kMinLoginSlots, options_.clients)) return false;
    logins_.push_back({cl, Clock::now() + std::chrono::seconds(options_.login_timeout)});
    ++logging_in_;
  }
  login_wake_.notify_all();
  // The frame is kept up to date from now on, so that the first picture is current.
  joined_ = true;
  wake();
  return true;
}

bool VncServer::drop_login(rfbClientPtr cl) {
  std::lock_guard<std::mutex> hold(login_lock_);
  const auto at = std::find_if(logins_.begin(), logins_.end(), [cl](const Login& l) { return l.client == cl; });
  if (at == logins_.end()) return false;
  logins_.erase(at);
  return true;
}

bool VncServer::finish_login(rfbClientPtr cl) {
  const bool in_time = drop_login(cl);
  --logging_in_;
  if (!in_time) return false;  // the watchdog has just cut it
  int now = viewers_.load();
  do {
    if (now >= options_.clients) return false;
  } while (!viewers_.compare_exchange_weak(now, now + 1));
  // Beside another driver, the program's wait ends and presents for the viewer.
  joined_ = true;
  wake();
  return true;
}

void VncServer::leave(rfbClientPtr cl, bool logged_in, bool login_finished) {
  if (!login_finished) {
    drop_login(cl);
    --logging_in_;
  }
  if (logged_in) --viewers_;
}

// Sleeps while nobody is logging in; else until the first deadline, and cuts those
// whose time is up.
void VncServer::watch_logins() {
  std::unique_lock<std::mutex> hold(login_lock_);
  while (!stopping_) {
    if (logins_.empty()) {
      login_wake_.wait(hold);
      continue;
    }
    const auto now = Clock::now();
    auto first = Clock::time_point::max();
    for (auto it = logins_.begin(); it != logins_.end();) {
      if (it->deadline <= now) {
        cut(it->client);
        it = logins_.erase(it);
      } else {
        first = std::min(first, it->deadline);
        ++it;
      }
    }
    if (first != Clock::time_point::max()) login_wake_.wait_until(hold, first);
  }
}

rfbCursor* VncServer::cursor_for(const VncPointer& look) {
  for (const auto& c : cursors_) {
    if (same_look(c->look, look)) return &c->shape;
  }
  if (cursors_.size() >= kMaxCursors) return cursor_.load();
  cursors_.push_back(std::make_unique<Cursor>(look, bytes_per_pixel_));
  return &cursors_.back()->shape;
}

void VncServer::show_pointer(const VncPointer& p, bool fresh) {
  if (screen_ == nullptr || watching() == 0) return;
  const bool look = fresh || !pointer_known_ || !same_look(p, pointer_);
  const bool moved = p.visible && (fresh || !pointer_known_ || p.x != pointer_.x || p.y != pointer_.y);
  if (!look && !moved) return;
  pointer_ = p;
  pointer_known_ = true;
  if (look) cursor_ = cursor_for(p);
  if (moved) {
    pthread_mutex_lock(&screen_->cursorMutex);
    screen_->cursorX = p.x, screen_->cursorY = p.y;
    pthread_mutex_unlock(&screen_->cursorMutex);
  }
  rfbClientIteratorPtr it = rfbGetClientIterator(screen_);
  while (rfbClientPtr cl = rfbClientIteratorNext(it)) {
    const auto* viewer = static_cast<const Viewer*>(cl->clientData);
    if (viewer == nullptr) continue;
    pthread_mutex_lock(&cl->updateMutex);
    if (look) cl->cursorWasChanged = TRUE;
    // A viewer shows its own pointer where it put it: only the others need the move.
    if (moved && (viewer->x != p.x || viewer->y != p.y)) cl->cursorWasMoved = TRUE;
    pthread_cond_signal(&cl->updateCond);
    pthread_mutex_unlock(&cl->updateMutex);
  }
  rfbReleaseClientIterator(it);
}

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
