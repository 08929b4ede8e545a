// The console driver: the whole screen of a bare Linux console, no desktop and no
// GL. KMS through libdrm for the picture, libinput for mice, tablets, touchscreens
// and keyboards (keys through libxkbcommon), and the manners a program owes the
// virtual terminal it borrows.
//
// The frame is converted through the palette straight into the dumb buffer that is
// shown next (only the band of rows that changed since that buffer last got them),
// and page-flipped at the vertical blank, so a picture never shows half drawn. The
// pointer sits on the cursor plane where the device has one, so moving it costs no
// conversion; else it is laid into the buffer after the rows under it.
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "kit/driver/driver.h"
#include "kit/drivers/console/console_input.h"
#include "kit/drivers/console/console_keys.h"
#include "kit/drivers/console/console_kms.h"
#include "kit/drivers/console/console_picture.h"
#include "kit/drivers/common/palette_table.h"
#include "kit/drivers/common/frame_rgb.h"
#include "kit/drivers/common/shown_frame.h"
#include "kit/drivers/common/shown_pointer.h"
#include "kit/drivers/console/console_vt.h"

namespace bevel::kit {
namespace {

constexpr const char* kKeyboardDefaults = "/etc/default/keyboard";
// A held key repeats after this long, this often (the text console's own pace).
constexpr int kRepeatDelayMs = 250;
constexpr int kRepeatIntervalMs = 33;

uint32_t pack(const Rgb& c) { return uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b; }

int64_t now_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

// Milliseconds since the process started (the kernel's start time, in clock ticks
// since boot); -1 when /proc does not say.
long ms_since_start() {
  std::ifstream in("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  // Field 22 (starttime); the fields after the name start at field 3.
  for (int i = 3; i <= 22 && fields >> field; ++i) {
  }
  timespec now;
  clock_gettime(CLOCK_BOOTTIME, &now);
  const double start_s = std::strtod(field.c_str(), nullptr) / double(sysconf(_SC_CLK_TCK));
  return long((double(now.tv_sec) + now.tv_nsec / 1e9 - start_s) * 1000);
}

void say(const std::string& line) { std::fprintf(stderr, "bevel: console: %s\n", line.c_str()); }

using Pointer = ShownPointer<uint32_t>;  // XRGB8888

KeyboardNames system_keyboard() {
  std::ifstream in(kKeyboardDefaults);
  std::stringstream text;
  text << in.rdbuf();
  return parse_keyboard_defaults(text.str());
}

class ConsoleDriver final : public Driver {
 public:
  ConsoleDriver(const DriverOptions& options, KeyboardNames keyboard)
      : options_(options), keyboard_names_(std::move(keyboard)) {
    if (pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
  }
  ~ConsoleDriver() override {
    close();
    for (int fd : wake_) {
      if (fd >= 0) ::close(fd);
    }
  }

  // The scan-out buffers hold XRGB8888: beside a mirror, the kit's conversion is copied.
  bool wants_rgb() override {
    const GrFrame* frame = kit_frame();
    return open_ && active_ && frame != nullptr && frame->bytes_per_pixel == 1;
  }

  void present_rgb(const FrameRgb& rgb) override {
    rgb_ = rgb.width() == place_.frame_w ? &rgb : nullptr;
    present();
    rgb_ = nullptr;
  }

  // A byte down the wake pipe ends the wait (from any thread).
  void wake() override {
    const char byte = 1;
    if (wake_[1] >= 0) (void)!write(wake_[1], &byte, 1);
  }

  const char* name() const override { return "console"; }

  bool open(const GrFrame& frame, std::string* error) override {
    if (open_) {
      // A switch between graphics modes: the terminal, the display and the devices
      // stay; only the picture's placement and what the buffers hold are made anew.
      switch_began_ = now_ms();
      start_frame(frame);
      if (options_.verbose) describe(false);
      return true;
    }
    timing_ = Timing{ms_since_start(), now_ms()};
    if (!take_vt(error)) return false;
    if (!kms_.open(options_.output, error)) {
      vt_.give_back();
      return false;
    }
    timing_.display = now_ms();
    // The devices open now, before the first picture: events sent to a device before
    // it is opened never arrive, and a person (or a test) may act as soon as the
    // picture shows.
    if (!input_.is_open()) {
      std::string why;
      if (!input_.open(&why)) say(why);
      complain();
      missing_input();
    }
    timing_.input = now_ms();
    input_.set_screen(kms_.width(), kms_.height());
    start_frame(frame);
    active_ = true;
    open_ = true;
    if (options_.verbose) describe(true);
    return true;
  }

  bool keeps_display_between_modes() const override { return true; }

  void close() override {
    if (!open_) return;
    if (options_.verbose) {
      say(std::to_string(stats_.pictures) + " pictures put up, " + std::to_string(stats_.rows) +
          " frame rows converted, " + std::to_string(stats_.ms) + " ms in all (waits for flips included)");
    }
    stats_ = {};
    open_ = false;
    started_ = false;
    held_ = {};
    kms_.close();
    input_.close();
    vt_.give_back();
  }

  bool has_mouse() override {
    // A program may ask before its first graphics mode: the devices are then counted
    // from sysfs, without opening any.
    return input_.is_open() ? input_.has_pointer() : any_pointer_device();
  }

  void pump(int timeout_ms) override {
    present();
    if (open_ && !started_) start_devices();
    const int64_t start = now_ms();
    woken_ = false;
    int posted = read_input();
    // A signal asking the program to end interrupts the poll: the wait returns.
    while (posted == 0 && timeout_ms != 0 && !kit_stop_requested() && !woken_) {
      int wait = -1;
      if (timeout_ms > 0) {
        wait = int(timeout_ms - (now_ms() - start));
        if (wait <= 0) break;
      }
      if (held_.key >= 0) {
        const int to_repeat = int(std::max<int64_t>(0, held_.next - now_ms()));
        wait = wait < 0 ? to_repeat : std::min(wait, to_repeat);
      }
      posted += wait_and_read(wait);
      posted += repeat_key();
      if (redraw_) present();
    }
  }

  void present() override {
    const GrFrame* frame = kit_frame();
    if (!open_ || !active_ || frame == nullptr || frame->width != place_.frame_w ||
        frame->height != place_.frame_h) {
      return;
    }
    redraw_ = false;
    const Rows changed = take_frame(*frame);
    for (BufferState& b : buffers_) b.stale.add(changed);
    const Pointer pointer = current_pointer();
    if (use_cursor_plane_) update_cursor_plane(pointer);

    // The screen shows the frame as it is: the other buffer's missed rows wait for
    // the next change, when it is drawn anyway.
    const bool composite = !use_cursor_plane_;
    const BufferState& shown = buffers_[kms_.front()];
    if (shown.stale.empty() && (!composite || shown.pointer == pointer)) return;

    const int index = kms_.draw_index();
    BufferState& buffer = buffers_[index];
    Rows band = buffer.stale;
    if (composite && pointer != buffer.pointer) {
      int first = 0, count = 0;
      if (buffer.pointer.visible) pointer_rows(place_, buffer.pointer.y, &first, &count), band.add(first, count);
      if (pointer.visible) pointer_rows(place_, pointer.y, &first, &count), band.add(first, count);
    }
    if (band.empty()) return;
    const int64_t began = now_ms();
    const Target target = kms_.target(index);
    convert_rows(target, *frame, place_, pixel_table(*frame), band.first, band.count);
    buffer.pointer = Pointer{};
    if (composite && pointer.visible) {
      composite_pointer(target, place_, kit_pointer_shape(), pointer.x, pointer.y, pointer.fill, pointer.outline);
      buffer.pointer = pointer;
    }
    buffer.stale = Rows{};
    const int top = std::clamp(place_.y + band.first * place_.scale, 0, kms_.height());
    const int bottom = std::clamp(place_.y + band.end() * place_.scale, top, kms_.height());
    const bool flipped = kms_.flips();
    kms_.show(index, top, bottom - top);
    ++stats_.pictures;
    stats_.rows += band.count;
    stats_.ms += now_ms() - began;
    if (options_.verbose && flipped && !kms_.flips()) say("the device takes no page flips: one buffer, dirty rectangles");
    if (options_.verbose && !shown_once_) {
      say("first picture " + std::to_string(ms_since_start()) + " ms after the start; the driver opened at " +
          std::to_string(timing_.opened) + " ms and took " + std::to_string(timing_.display - timing_.start) +
          " ms for the terminal and the display, " + std::to_string(timing_.input - timing_.display) +
          " ms for the input devices (" + input_way() + ")");
    }
    shown_once_ = true;
    if (options_.verbose && switch_began_ != 0) {
      say("mode switch: the new mode's first picture " + std::to_string(now_ms() - switch_began_) +
          " ms after it was asked, the terminal, display and devices kept");
    }
    switch_began_ = 0;
  }

  void palette_changed() override { palette_.palette_changed(); }

 private:
  // What one scan-out buffer lacks: the frame rows changed since it was last drawn,
  // and the pointer laid into it then.
  struct BufferState {
    Rows stale;
    Pointer pointer;
  };

  struct HeldKey {
    int key = -1;  // kit code; -1: none held
    uint32_t code = 0;
    int kbstat = 0;
    int64_t next = 0;
  };

  void describe(bool opened) {
    if (opened) say("display: " + kms_.choice());
    say(kms_.path() + ", output " + kms_.output_name() + " at " + std::to_string(kms_.width()) + "x" +
        std::to_string(kms_.height()) + "; the " + std::to_string(place_.frame_w) + "x" +
        std::to_string(place_.frame_h) + " frame scaled by " + std::to_string(place_.scale) + " at " +
        std::to_string(place_.x) + "," + std::to_string(place_.y) + "; page flips; the pointer " +
        (use_cursor_plane_ ? "on the cursor plane" : "drawn into the picture") +
        (vt_.taken() ? "; on a virtual terminal" : "; not on a virtual terminal"));
  }

  // A new frame on the display as it is: placed, its buffers to be drawn whole.
  void start_frame(const GrFrame& frame) {
    place_ = place_frame(frame.width, frame.height, kms_.width(), kms_.height());
    for (int i = 0; i < 2; ++i) {
      clear_borders(kms_.target(i), place_);
      buffers_[i] = BufferState{};
      buffers_[i].stale.add(0, frame.height);
    }
    palette_.start(frame.bytes_per_pixel, pack);
    shadow_.clear();
    if (shown_cursor_.visible) kms_.hide_cursor();
    shown_cursor_ = Pointer{};
    use_cursor_plane_ = kms_.cursor_side() > 0;
    const MouseCursorState state = MouseGetCursorState();
    pointer_x_ = state.x, pointer_y_ = state.y;
  }

  std::string input_way() const {
    if (!input_.by_path()) return "through udev";
    return "by path, " + std::to_string(input_.evdev_count()) + " of them through evdev";
  }

  // The virtual terminal under the picture: graphics mode, its keyboard muted.
  // Without it the picture still shows, but what is typed also reaches the
  // terminal's own program (a shell, a login prompt): one line says so. A terminal
  // another program that still runs keeps in graphics mode is not taken, and the
  // display is not opened: false with *error.
  bool take_vt(std::string* error) {
    std::string why;
    auto vt = open_vt(options_.vt, &why);
    if (vt != nullptr && vt_.take(std::move(vt), &why)) {
      if (!vt_.healed().empty()) say(vt_.healed());
      return true;
    }
    if (vt_.refused()) {
      *error = why;
      return false;
    }
    say("no virtual terminal taken (" + why + "): what is typed also reaches the console under the picture");
    return true;
  }

  // The keymap, once the first picture shows (compiling it takes longer than showing
  // the picture). Keys pressed meanwhile wait in the open devices.
  void start_devices() {
    started_ = true;
    const int64_t begin = now_ms();
    std::string error;
    if (!keyboard_.load(keyboard_names_, &error)) {
      // Keys on the us layout beat no keys at all.
      say(error + ": the us layout instead");
      KeyboardNames us;
      us.layout = "us";
      keyboard_names_ = us;
      if (!keyboard_.load(us, &error)) kit_end_program(1, "bevel: console: " + error);
    }
    const std::string locale = compose_locale(options_.compose, options_.locale);
    std::string why;
    const bool composes = keyboard_.load_compose(locale, &why);
    // A table asked for by name that is not there is worth a line; the system's
    // missing only means no dead keys.
    if (!composes && (!options_.compose.empty() || options_.verbose)) say(why);
    show_lights(true);
    if (options_.verbose) {
      const std::string layout = keyboard_names_.layout.empty() ? "us" : keyboard_names_.layout;
      say("keymap " + layout + (composes ? ", compose table of " + locale : ", no compose table") + " in " +
          std::to_string(now_ms() - begin) + " ms");
    }
  }

  // A run without a pointer or a keyboard says which is missing, once: a program
  // that then cannot be worked must not look as if it had been.
  void missing_input() {
    const bool pointer = input_.has_pointer(), keyboard = input_.has_keyboard();
    if (pointer && keyboard) return;
    const std::string what = !pointer && !keyboard ? "no pointing device (mouse, tablet, touchscreen) and no keyboard"
                             : !pointer           ? "no pointing device (mouse, tablet, touchscreen)"
                                                  : "no keyboard";
    say(what + " in /dev/input; one plugged in while the program runs is used");
  }

  // Caps, Num and Scroll Lock lights as the keyboard's state has them (`always`:
  // also when unchanged, for devices just opened).
  void show_lights(bool always) {
    const unsigned lights = keyboard_.lights();
    if (!always && lights == lights_) return;
    lights_ = lights;
    input_.set_leds(lights & Keyboard::kCapsLight, lights & Keyboard::kNumLight, lights & Keyboard::kScrollLight);
  }

  void complain() {
    for (const std::string& line : input_.take_complaints()) say(line);
  }

  PixelTable pixel_table(const GrFrame& frame) const {
    if (frame.bytes_per_pixel == 2) return {palette_.direct(), 2, nullptr, 32768, palette_.direct_layout()};
    return {palette_.cells(), 1, rgb_, GrNumColors()};
  }

  // Compares the frame and the palette with what was last converted; the band of
  // rows that must be converted again.
  Rows take_frame(const GrFrame& frame) { return rows_to_convert(frame, &shadow_, &palette_, pack); }

  Pointer current_pointer() const {
    return pointer_now<uint32_t>(true, [this](int c) { return pointer_rgb(c); });
  }

  // A pointer colour number as the colour a pixel of it shows. A number that names
  // no colour (a failed colour lookup passes -1 along) shows what its low bits show.
  uint32_t pointer_rgb(int color) const { return pack(palette_.colour_of(color)); }

  void update_cursor_plane(const Pointer& p) {
    if (p == shown_cursor_) return;
    if (!p.visible) {
      kms_.hide_cursor();
    } else {
      if (!shown_cursor_.visible || p.fill != shown_cursor_.fill || p.outline != shown_cursor_.outline) {
        std::vector<uint32_t> image(size_t(kms_.cursor_side()) * kms_.cursor_side());
        if (!cursor_image(image.data(), kms_.cursor_side(), kit_pointer_shape(), place_.scale, p.fill, p.outline) ||
            !kms_.set_cursor(image.data())) {
          // No plane after all (or the scaled arrow does not fit): drawn into the
          // picture from now on.
          kms_.hide_cursor();
          use_cursor_plane_ = false;
          return;
        }
      }
      kms_.move_cursor(place_.x + p.x * place_.scale, place_.y + p.y * place_.scale);
    }
    shown_cursor_ = p;
  }

  // Waits up to wait_ms (-1: for ever) for any of the devices; the kit events posted.
  int wait_and_read(int wait_ms) {
    pollfd fds[7];
    int n = 0;
    auto watch = [&](int fd) {
      if (fd >= 0) fds[n++] = {fd, POLLIN, 0};
    };
    watch(input_.fd());
    watch(input_.evdev_fd());
    watch(input_.hotplug_fd());
    watch(kms_.is_open() ? kms_.fd() : -1);
    watch(kms_.is_open() ? kms_.hotplug_fd() : -1);
    watch(vt_.taken() ? vt_.wake_fd() : -1);
    watch(wake_[0]);
    const int r = poll(fds, nfds_t(n), wait_ms);
    if (r < 0) {
      if (errno == EINTR) return 0;
      kit_end_program(1, std::string("bevel: console: waiting for input failed: ") + std::strerror(errno));
    }
    int posted = 0;
    bool new_nodes = false;
    for (int i = 0; i < n; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      if (fds[i].fd == input_.hotplug_fd()) {
        new_nodes = true;
      } else if (kms_.is_open() && fds[i].fd == kms_.fd()) {
        kms_.dispatch();
      } else if (kms_.is_open() && fds[i].fd == kms_.hotplug_fd()) {
        display_changed();
      } else if (vt_.taken() && fds[i].fd == vt_.wake_fd()) {
        switch_vt();
      } else if (fds[i].fd == wake_[0]) {
        char buf[64];
        while (read(wake_[0], buf, sizeof buf) > 0) {
        }
        woken_ = true;
      }
    }
    posted += read_input();
    if (new_nodes) {
      // After the devices were read: one unplugged is gone by now, so a new one on
      // its node is not taken for it.
      input_.read_hotplug();
      complain();
      posted += read_input();
    }
    return posted;
  }

  // A display plugged, unplugged or given a new mode: the picture is placed anew
  // and drawn whole.
  void display_changed() {
    const KmsOutput::Hotplug change = kms_.read_hotplug();
    if (change == KmsOutput::Hotplug::nothing) return;
    if (options_.verbose) {
      say(change == KmsOutput::Hotplug::gone ? "output " + kms_.output_name() + " unplugged"
                                             : "output " + kms_.output_name() + " back at " + std::to_string(kms_.width()) +
                                                   "x" + std::to_string(kms_.height()));
    }
    if (change == KmsOutput::Hotplug::gone) return;
    const GrFrame* frame = kit_frame();
    if (frame == nullptr) return;
    input_.set_screen(kms_.width(), kms_.height());
    start_frame(*frame);
    redraw_ = true;
  }

  // Another terminal asks for the screen, or gives it back.
  void switch_vt() {
    switch (vt_.take_request()) {
      case VtManners::Request::release:
        held_ = {};
        kms_.release();
        input_.suspend();
        active_ = false;
        vt_.allow_release();
        break;
      case VtManners::Request::acquire:
        vt_.acknowledge_acquire();
        // The terminal named with vt=N coming to show after it was taken: nothing was
        // let go.
        if (active_) break;
        // The devices first: the picture shows as soon as the display is back, and a
        // person may type at once.
        input_.resume();
        complain();
        keyboard_.reset();
        show_lights(true);
        if (!kms_.acquire()) say("cannot take the display back");
        active_ = true;
        // The other terminal drew over the screen and owned the cursor plane.
        for (BufferState& b : buffers_) b.stale.add(0, place_.frame_h), b.pointer = Pointer{};
        if (kms_.buffer_count() == 2) {
          for (int i = 0; i < 2; ++i) clear_borders(kms_.target(i), place_);
        } else {
          clear_borders(kms_.target(0), place_);
        }
        shown_cursor_ = Pointer{};
        redraw_ = true;
        break;
      case VtManners::Request::none:
        break;
    }
  }

  int read_input() {
    events_.clear();
    input_.read(&events_);
    complain();
    int posted = 0;
    for (const InputEvent& e : events_) posted += deliver(e);
    return posted;
  }

  int deliver(const InputEvent& e) {
    const auto time = int32_t(e.time);
    switch (e.kind) {
      case InputEvent::Kind::relative: {
        // The kit may have moved the pointer itself since (MouseWarp and clamping).
        const MouseCursorState state = MouseGetCursorState();
        if (state.x != int(std::floor(pointer_x_)) || state.y != int(std::floor(pointer_y_))) {
          pointer_x_ = state.x, pointer_y_ = state.y;
        }
        pointer_x_ = std::clamp(pointer_x_ + e.x / place_.scale, 0.0, double(std::max(0, place_.frame_w - 1)));
        pointer_y_ = std::clamp(pointer_y_ + e.y / place_.scale, 0.0, double(std::max(0, place_.frame_h - 1)));
        kit_post_motion(int(pointer_x_), int(pointer_y_), time);
        return 1;
      }
      case InputEvent::Kind::absolute: {
        int x = 0, y = 0;
        absolute_to_frame(place_, e.x, e.y, &x, &y);
        pointer_x_ = x, pointer_y_ = y;
        kit_post_motion(x, y, time);
        return 1;
      }
      case InputEvent::Kind::button:
        kit_post_button(int(pointer_x_), int(pointer_y_), e.button, e.down, time);
        return 1;
      case InputEvent::Kind::key:
        return key(e, time);
    }
    return 0;
  }

  int key(const InputEvent& e, int32_t time) {
    const int kbstat = keyboard_.kbstat();
    const KeyPress press = keyboard_.key(e.key, e.down);
    show_lights(false);
    if (!e.down) {
      if (held_.key >= 0 && held_.code == e.key) held_ = {};
      return 0;
    }
    if (press.switch_to_vt > 0) {
      vt_.switch_to(press.switch_to_vt);
      return 0;
    }
    if (press.key < 0) {
      held_ = {};
      return 0;
    }
    held_ = press.repeats ? HeldKey{press.key, e.key, kbstat, now_ms() + kRepeatDelayMs} : HeldKey{};
    kit_post_key(press.key, kbstat, time);
    return 1;
  }

  int repeat_key() {
    if (held_.key < 0 || now_ms() < held_.next) return 0;
    held_.next = now_ms() + kRepeatIntervalMs;
    kit_post_key(held_.key, held_.kbstat, int32_t(now_ms()));
    return 1;
  }

  DriverOptions options_;
  int wake_[2] = {-1, -1};  // wake(): another thread ends the wait
  const FrameRgb* rgb_ = nullptr;  // the kit's conversion, during present_rgb
  bool woken_ = false;
  KeyboardNames keyboard_names_;
  VtManners vt_;
  KmsOutput kms_;
  ConsoleInput input_;
  Keyboard keyboard_;
  std::vector<InputEvent> events_;
  bool open_ = false;
  bool active_ = false;  // the terminal shows: not switched away
  bool redraw_ = false;
  bool shown_once_ = false;  // verbose: the first picture's time was told
  int64_t switch_began_ = 0;  // verbose: when a mode switch was asked, until its first picture
  bool started_ = false;     // the keymap is loaded
  unsigned lights_ = 0;      // the keyboards' lights as last set
  // verbose: what the presentations cost.
  struct Stats {
    long pictures = 0, rows = 0;
    int64_t ms = 0;
  } stats_;
  // verbose: when the driver opened (ms since the start) and its steps ended (clock).
  struct Timing {
    long opened = 0;
    int64_t start = 0, display = 0, input = 0;
  } timing_;

  Placement place_;
  BufferState buffers_[2];
  ShownFrame shadow_;  // the frame as last compared
  PaletteTable palette_;  // frame pixel -> XRGB8888
  bool use_cursor_plane_ = false;
  Pointer shown_cursor_;
  double pointer_x_ = 0, pointer_y_ = 0;  // frame pixels, with what relative motion left over
  HeldKey held_;
};

std::unique_ptr<Driver> make_console_driver(const DriverOptions& options, std::string* error) {
  KeyboardNames names = system_keyboard();
  if (!options.keymap.empty() && !apply_keymap_word(options.keymap, &names, error)) return nullptr;
  return std::make_unique<ConsoleDriver>(options, std::move(names));
}

// A KMS device with a connected output that opens.
bool console_available() { return KmsOutput::available(); }

}  // namespace

extern const DriverEntry module_driver_entry = {"console", console_available, make_console_driver};

}  // namespace bevel::kit
