// The RFB server of the vnc driver, on libvncserver: a framebuffer that viewers are
// served from, and their pointer and keys queued for the program's thread.
//
// libvncserver runs every viewer on threads of its own (one reading, one sending), so
// a viewer that stalls, leaves or sends garbage only ever holds up its own threads:
// the program's thread writes the framebuffer and marks what changed, which takes a
// lock for a moment and never waits on a socket.
//
// A connection is given login-timeout= seconds to log in (the greeting, the password,
// the first request for a picture); one more thread, asleep while nobody is logging
// in, cuts those that take longer. Only viewers that logged in count against
// clients=; at most as many connections again (no fewer than eight) may be logging
// in at once, so idle connections keep nobody out for longer than the timeout.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit/driver/driver.h"
#include "kit/drivers/common/shown_pointer.h"

typedef struct _rfbScreenInfo* rfbScreenInfoPtr;
typedef struct _rfbClientRec* rfbClientPtr;
struct rfbCursor;

namespace bevel::kit {

// What a viewer sent, for the program's thread.
struct VncInput {
  enum class Kind : uint8_t { motion, button, key } kind;
  int x = 0, y = 0;
  int button = 0;  // M_LEFT, M_RIGHT, M_MIDDLE
  bool down = false;
  int key = 0, kbstat = 0;
};

// The kit's pointer as viewers are shown it: a cursor shape and its position, for
// the viewers that take those (the pointer is never drawn into the served frame).
using VncPointer = ShownPointer<Rgb>;
// Whether two pointers show the same cursor shape (wherever they are).
inline bool same_look(const VncPointer& a, const VncPointer& b) {
  auto same = [](Rgb p, Rgb q) { return p.r == q.r && p.g == q.g && p.b == q.b; };
  return a.visible == b.visible && (!a.visible || (same(a.fill, b.fill) && same(a.outline, b.outline)));
}

// The password of a password file: its first line. false with *error naming the file
// and what is wrong (never the password): not a regular file, readable by others
// than its owner, empty, or too long to be a password.
bool read_vnc_password(const std::string& path, std::string* password, std::string* error);

class VncServer {
 public:
  VncServer();
  ~VncServer();
  VncServer(const VncServer&) = delete;
  VncServer& operator=(const VncServer&) = delete;

  // Serves a width x height framebuffer of 32-bit 0x00RRGGBB pixels (bytes_per_pixel
  // 4) or of RGB555 (2) on the options' address and port. false with *error.
  bool start(const VncOptions& options, const std::string& password, int width, int height, int bytes_per_pixel,
             bool verbose, std::string* error);
  // Disconnects every viewer and stops listening. Safe when not started.
  void stop();
  bool started() const { return screen_ != nullptr; }

  // The framebuffer, rows packed (width * bytes_per_pixel bytes each).
  uint8_t* pixels() { return pixels_.data(); }
  size_t row_bytes() const { return row_bytes_; }

  // Columns [x0, x1) of row y changed, or a w x h area at (x, y); send_changed()
  // sends what was added since its last call to every viewer.
  void add_changed(int y, int x0, int x1);
  void add_changed_area(int x, int y, int w, int h);
  void send_changed();

  // The pointer as it is now: a new look goes to every viewer as a cursor shape, a
  // move as a position (not to the viewer whose own pointer put it there). `fresh`:
  // a viewer joined, send both.
  void show_pointer(const VncPointer& pointer, bool fresh);

  // Connections logged in or logging in now (the frame is kept up to date for them),
  // and whether one came since the last call (it is owed the whole frame).
  int watching() const { return viewers_.load() + logging_in_.load(); }
  bool take_joined() { return joined_.exchange(false); }
  bool joined_pending() const { return joined_.load(); }

  // Input queued by viewers since the last call, oldest first.
  std::vector<VncInput> take_input();
  // A descriptor that polls readable while input (or a new viewer) is waiting;
  // take_input() (and take_joined()) empty it.
  int wake_fd() const { return wake_[0]; }
  // Called, from a viewer's thread, after input is queued or a viewer joined.
  void set_waker(std::function<void()> wake) { waker_ = std::move(wake); }
  // Makes wake_fd() readable, from any thread.
  void wake();

  // Called from the server's threads (kit/drivers/vnc/vnc_server.cpp's handlers).
  bool begin_login(rfbClientPtr cl);   // false: as many are logging in as may
  bool finish_login(rfbClientPtr cl);  // false: clients= viewers are logged in, or too late
  void leave(rfbClientPtr cl, bool logged_in, bool login_finished);
  void queue(const VncInput& in);
  bool view_only() const { return options_.view_only; }
  rfbCursor* cursor() const { return cursor_.load(); }

 private:
  struct Cursor;
  using Clock = std::chrono::steady_clock;
  struct Login {
    rfbClientPtr client;
    Clock::time_point deadline;
  };

  void drain_wake();
  void watch_logins();
  bool drop_login(rfbClientPtr cl);
  rfbCursor* cursor_for(const VncPointer& look);

  rfbScreenInfoPtr screen_ = nullptr;
  std::vector<uint8_t> pixels_;
  size_t row_bytes_ = 0;
  int width_ = 0, height_ = 0, bytes_per_pixel_ = 4;
  VncOptions options_;
  std::string password_;
  char* password_list_[2] = {nullptr, nullptr};
  std::string listen6_;
  void* region_ = nullptr;  // sraRegion of what changed since the last send

  std::atomic<int> viewers_{0};     // logged in
  std::atomic<int> logging_in_{0};  // connected, not yet logged in
  std::atomic<bool> joined_{false};

  std::mutex login_lock_;
  std::condition_variable login_wake_;
  std::vector<Login> logins_;  // the connections logging in, with their deadlines
  bool stopping_ = false;
  std::thread watchdog_;

  // Every cursor shape published stays until stop(): a viewer's sending thread may be
  // reading the one it took while the program's thread publishes the next.
  std::vector<std::unique_ptr<Cursor>> cursors_;
  std::atomic<rfbCursor*> cursor_{nullptr};
  VncPointer pointer_;
  bool pointer_known_ = false;
  std::mutex input_lock_;
  std::vector<VncInput> input_;
  std::function<void()> waker_;
  int wake_[2] = {-1, -1};
};

}  // namespace bevel::kit
