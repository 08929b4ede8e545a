// The vnc driver: the kit's frame served to VNC viewers (RFB), with no display of its
// own. Built as a module (bevel-driver-vnc.so), loaded only when this driver or a
// mirror=vnc is asked for.
//
// At every presentation the rows that differ from the copy last served are found,
// and in each the columns from the first changed pixel to the last; only those spans
// are converted (through the palette into 0x00RRGGBB, kit/drivers/common/frame_rgb.h,
// once for this driver and the display it mirrors) or copied (RGB555), and sent.
// With no viewer connected nothing is looked at; a viewer that joins is owed the
// whole frame, which the next presentation (the join wakes the program's wait)
// converts before its first picture is sent.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kit/driver/driver.h"
#include "kit/drivers/common/frame_rgb.h"
#include "kit/drivers/common/palette_table.h"
#include "kit/drivers/common/shown_pointer.h"
#include "kit/drivers/vnc/vnc_server.h"

namespace bevel::kit {
namespace {

int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

class VncDriver final : public Driver {
 public:
  VncDriver(const DriverOptions& options, std::string password)
      : options_(options), password_(std::move(password)) {}
  ~VncDriver() override {
    close();
    close_wake();
    explicit_bzero(password_.data(), password_.size());
  }

  const char* name() const override { return "vnc"; }

  bool open(const GrFrame& frame, std::string* error) override {
    close();
    width_ = frame.width;
    height_ = frame.height;
    bpp_ = frame.bytes_per_pixel;
    if (!server_.start(options_.vnc, password_, width_, height_, bpp_ == 2 ? 2 : 4, options_.verbose, error)) {
      return false;
    }
    shown_.assign(bpp_ == 2 ? size_t(width_) * 2 * height_ : 0, 0);
    own_rgb_.clear();
    fresh_ = true;
    if (options_.verbose) {
      std::fprintf(stderr, "bevel: vnc driver: serving %dx%d on %s port %d%s%s\n", width_, height_,
                   options_.vnc.listen.c_str(), options_.vnc.port, password_.empty() ? "" : ", password asked",
                   options_.vnc.view_only ? ", view only" : "");
    }
    return true;
  }

  void close() override { server_.stop(); }

  // A view-only viewer's pointer is ignored, but the program runs as on a display that
  // nobody at hand touches: it has a mouse.
  bool has_mouse() override { return true; }

  void pump(int timeout_ms) override {
    present();
    const int64_t start = now_ms();
    int posted = deliver();
    // A signal asking the program to end interrupts the poll (the server's threads
    // keep it blocked, so it reaches this one): with nobody watching and no input the
    // program sleeps until something happens.
    while (posted == 0 && timeout_ms != 0 && !kit_stop_requested()) {
      int wait = -1;
      if (timeout_ms > 0) {
        wait = int(timeout_ms - (now_ms() - start));
        if (wait <= 0) break;
      }
      pollfd fds[2] = {{server_.wake_fd(), POLLIN, 0}, {wake_[0], POLLIN, 0}};
      const int r = poll(fds, 2, wait);
      if (r < 0 && errno != EINTR) {
        kit_end_program(1, std::string("bevel: vnc driver: waiting for input failed: ") + std::strerror(errno));
      }
      if (fds[1].revents & POLLIN) {
        drain(wake_[0]);
        break;
      }
      // A viewer that joined is shown the frame at once, input or not: by this
      // driver, or, beside another, by the kit's presentation it returns to.
      if (mirror_ && server_.joined_pending()) break;
      present();
      posted = deliver();
    }
  }

  // The driver alone converts for itself; beside another driver (a mirror) the kit
  // converts an indexed frame once for both and hands it over (present_rgb), and
  // only the 32768-colour mode's pixels, served as they are, are taken here.
  void present() override {
    const GrFrame* frame = kit_frame();
    if (!server_.started() || frame == nullptr || frame->width != width_ || frame->height != height_) return;
    if (bpp_ == 1) {
      if (mirror_ || !wants_rgb()) return;
      own_rgb_.take(*frame, kit_palette());
      present_rgb(own_rgb_);
      return;
    }
    if (server_.take_joined()) fresh_ = true;
    if (server_.watching() == 0 && !fresh_) return;  // nobody watches: nothing to look at
    const bool fresh = fresh_;
    const size_t row_bytes = size_t(width_) * 2;
    for (int y = 0; y < height_; ++y) {
      const uint8_t* row = frame->data + size_t(y) * frame->pitch;
      uint8_t* copy = shown_.data() + size_t(y) * row_bytes;
      int x0 = 0, x1 = width_;
      if (!fresh_ && !changed_span(row, copy, row_bytes, &x0, &x1)) continue;
      const size_t at = size_t(x0) * 2, bytes = size_t(x1 - x0) * 2;
      std::memcpy(copy + at, row + at, bytes);
      std::memcpy(server_.pixels() + size_t(y) * server_.row_bytes() + at, row + at, bytes);
      server_.add_changed(y, x0, x1);
    }
    fresh_ = false;
    server_.send_changed();
    server_.show_pointer(current_pointer(), fresh);
  }

  // Someone watches, or has just joined and is owed the frame.
  bool wants_rgb() override {
    return server_.started() && bpp_ == 1 && (server_.watching() > 0 || server_.joined_pending() || fresh_);
  }

  void present_rgb(const FrameRgb& rgb) override {
    if (!server_.started() || bpp_ != 1 || rgb.width() != width_) return;
    if (server_.take_joined()) fresh_ = true;
    if (server_.watching() == 0 && !fresh_) return;
    const bool fresh = fresh_;
    const size_t row_bytes = size_t(width_) * 4;
    if (fresh_) {
      for (int y = 0; y < height_; ++y) std::memcpy(server_.pixels() + size_t(y) * row_bytes, rgb.row(y), row_bytes);
      server_.add_changed_area(0, 0, width_, height_);
    } else {
      for (const RowSpan& c : rgb.changed()) {
        std::memcpy(server_.pixels() + size_t(c.y) * row_bytes + size_t(c.x0) * 4, rgb.row(c.y) + c.x0,
                    size_t(c.x1 - c.x0) * 4);
        server_.add_changed(c.y, c.x0, c.x1);
      }
    }
    fresh_ = false;
    server_.send_changed();
    server_.show_pointer(current_pointer(), fresh);
  }

  void palette_changed() override {}  // the conversion compares the palette itself

  void wake() override {
    const char byte = 1;
    if (wake_[1] >= 0) (void)!write(wake_[1], &byte, 1);
  }

  void set_waker(std::function<void()> wake) override {
    mirror_ = true;
    server_.set_waker(std::move(wake));
  }

  bool init_wake(std::string* error) {
    if (pipe2(wake_, O_NONBLOCK | O_CLOEXEC) == 0) return true;
    *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  void close_wake() {
    for (int fd : wake_) {
      if (fd >= 0) ::close(fd);
    }
  }

 private:
  // The kit's pointer, in the colours its colour numbers show now.
  VncPointer current_pointer() const {
    return pointer_now<Rgb>(true, [this](int c) { return colour_of_number(c, bpp_ == 2); });
  }

  // The columns [x0, x1) from the first byte that differs to the last, in pixels;
  // false when the row is the same.
  bool changed_span(const uint8_t* row, const uint8_t* copy, size_t bytes, int* x0, int* x1) const {
    if (std::memcmp(row, copy, bytes) == 0) return false;
    size_t first = 0, last = bytes;
    while (row[first] == copy[first]) ++first;
    while (row[last - 1] == copy[last - 1]) --last;
    *x0 = int(first / bpp_);
    *x1 = int((last + bpp_ - 1) / bpp_);
    return true;
  }

  int deliver() {
    const int32_t time = int32_t(uint32_t(now_ms()));
    int posted = 0;
    for (const VncInput& in : server_.take_input()) {
      switch (in.kind) {
        case VncInput::Kind::motion: kit_post_motion(in.x, in.y, time); break;
        case VncInput::Kind::button: kit_post_button(in.x, in.y, in.button, in.down, time); break;
        case VncInput::Kind::key: kit_post_key(in.key, in.kbstat, time); break;
      }
      ++posted;
    }
    return posted;
  }

  static void drain(int fd) {
    char buf[64];
    while (read(fd, buf, sizeof buf) > 0) {
    }
  }

  DriverOptions options_;
  std::string password_;
  VncServer server_;
  int width_ = 0, height_ = 0, bpp_ = 1;
  std::vector<uint8_t> shown_;  // the 32768-colour frame as last served, rows packed
  FrameRgb own_rgb_;            // an indexed frame converted, when no other driver does it
  bool mirror_ = false;         // beside another driver: the kit converts for both
  bool fresh_ = true;
  int wake_[2] = {-1, -1};
};

std::unique_ptr<Driver> make_vnc_driver(const DriverOptions& options, std::string* error) {
  std::string password;
  if (!options.vnc.password_file.empty() && !read_vnc_password(options.vnc.password_file, &password, error)) {
    return nullptr;
  }
  auto d = std::make_unique<VncDriver>(options, std::move(password));
  if (!d->init_wake(error)) return nullptr;
  return d;
}

// Never the default choice: nobody may be watching.
bool vnc_available() { return false; }

}  // namespace

extern const DriverEntry module_driver_entry = {"vnc", vnc_available, make_vnc_driver};

}  // namespace bevel::kit
