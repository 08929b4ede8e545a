// The web driver: the kit's frame in a canvas of the page the program runs in
// (the program compiled to WebAssembly by emscripten).
//
// At every presentation the changed rows of the frame are converted through the
// palette into an RGBA picture that the page puts into the canvas; the pointer is
// drawn over it by the page, and taken away again from the same picture, so moving
// it costs no conversion. The program's waits for input suspend it (Asyncify): the
// page runs, queues the canvas's events and resumes the program when one comes.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "kit/driver/driver.h"
#include "kit/drivers/web/web_keys.h"
#include "kit/drivers/common/palette_rows.h"
#include "kit/drivers/common/palette_table.h"
#include "kit/drivers/common/shown_frame.h"
#include "kit/drivers/common/shown_pointer.h"

// The page side, kit/drivers/web/bevel_web.js.
extern "C" {
int bevel_web_open(int width, int height, int scale);
void bevel_web_close();
void bevel_web_pointer_shape(const uint8_t* rgba);
void bevel_web_present(const uint8_t* rgba, int first, int count, int visible, int x, int y);
int bevel_web_pointer_inside();
double bevel_web_now();
int bevel_web_take_event(int32_t* record, char* key, int key_size);
int bevel_web_wait(int timeout_ms);
void bevel_web_set_title(const char* title);
}

// The end of a program whose main has returned through Asyncify: the page calls this
// (kit/drivers/web/bevel_web.js) rather than the run-time's JS exit, which emscripten has renamed
// (exit, then exitJS); static destruction gives the display back, then the run-time
// ends and tells the page the status.
extern "C" EMSCRIPTEN_KEEPALIVE void bevel_web_exit(int status) { std::exit(status); }

namespace bevel::kit {
namespace {

// The page's event kinds and mouse buttons (kit/drivers/web/bevel_web.js).
enum WebEvent { kMotion = 1, kButton = 2, kKey = 3, kEnter = 4, kLeave = 5 };
constexpr int kWebButtons[] = {0, M_LEFT, M_RIGHT, M_MIDDLE};

// A program that only polls still lets the page run this often, so that the page
// stays alive and its events come in.
constexpr double kPollYieldMs = 15;

// RGBA bytes in memory order, as ImageData holds them: little-endian 0xAABBGGRR.
uint32_t rgba(const Rgb& c) { return 0xFF000000u | uint32_t{c.b} << 16 | uint32_t{c.g} << 8 | c.r; }

class WebDriver final : public Driver {
 public:
  explicit WebDriver(const DriverOptions& options) : options_(options) {}
  ~WebDriver() override { close(); }

  const char* name() const override { return "web"; }

  bool open(const GrFrame& frame, std::string* error) override {
    close();
    if (!bevel_web_open(frame.width, frame.height, options_.scale > 1 ? options_.scale : 0)) {
      *error = "web: the page has no canvas to show the frame in";
      return false;
    }
    width_ = frame.width;
    height_ = frame.height;
    picture_.assign(size_t(width_) * height_, 0);
    palette_.start(frame.bytes_per_pixel, rgba);
    open_ = true;
    if (!options_.title.empty()) bevel_web_set_title(options_.title.c_str());
    return true;
  }

  void close() override {
    if (!open_) return;
    // The page keeps the last picture, as the program left it, without the pointer.
    if (const GrFrame* frame = kit_frame(); frame && frame->width == width_ && frame->height == height_) {
      const Rows changed = take_frame(*frame);
      if (changed.count > 0) convert(*frame, changed);
      bevel_web_present(bytes(), changed.first, changed.count, 0, 0, 0);
    }
    bevel_web_close();
    open_ = false;
    shown_frame_.clear();
    shown_pointer_ = Pointer{};
    palette_.palette_changed();
  }

  bool has_mouse() override { return true; }

  void pump(int timeout_ms) override {
    present();
    const double start = bevel_web_now();
    int posted = drain();
    while (posted == 0 && timeout_ms != 0) {
      int left = -1;
      if (timeout_ms > 0) {
        left = timeout_ms - int(bevel_web_now() - start);
        if (left <= 0) break;
      }
      if (!bevel_web_wait(left)) {
        // Static destruction at exit waits for input: nothing can come any more.
        if (timeout_ms < 0) kit_end_program(1, "web: the program waits for input while it ends");
        break;
      }
      last_yield_ = bevel_web_now();
      posted += drain();
      present();
    }
    if (timeout_ms == 0 && bevel_web_now() - last_yield_ >= kPollYieldMs) {
      bevel_web_wait(0);
      last_yield_ = bevel_web_now();
      drain();
    }
  }

  void present() override {
    const GrFrame* frame = kit_frame();
    if (!open_ || !frame || frame->width != width_ || frame->height != height_) return;
    const Rows changed = take_frame(*frame);
    const Pointer pointer = current_pointer();
    if (changed.count == 0 && pointer == shown_pointer_) return;
    if (changed.count > 0) convert(*frame, changed);
    if (pointer.visible && (pointer.fill != shown_pointer_.fill || pointer.outline != shown_pointer_.outline)) {
      upload_pointer(pointer);
    }
    bevel_web_present(bytes(), changed.first, changed.count, pointer.visible, pointer.x, pointer.y);
    shown_pointer_ = pointer;
  }

  void palette_changed() override { palette_.palette_changed(); }

  // The page's title, as a window's: the program's name, the one it gives, or title=.
  void set_title(const std::string& title) override {
    options_.title = title;
    if (open_) bevel_web_set_title(title.c_str());
  }

 private:
  using Pointer = ShownPointer<uint32_t>;  // RGBA

  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(picture_.data()); }

  // Outside the canvas the arrow would only be a stale copy of the page's own.
  Pointer current_pointer() const {
    return pointer_now<uint32_t>(bevel_web_pointer_inside(), [this](int c) { return pointer_rgba(c); });
  }

  uint32_t pointer_rgba(int color) const { return rgba(palette_.colour_of(color)); }

  // Keeps a copy of the frame's changed rows; the band from the first to the last
  // must be converted again (all of it the first time and after a palette change).
  Rows take_frame(const GrFrame& frame) { return rows_to_convert(frame, &shown_frame_, &palette_, rgba); }

  void convert(const GrFrame& frame, Rows rows) {
    uint32_t table[256];  // a copy of its own: see convert_indexed_row
    std::copy(palette_.cells(), palette_.cells() + 256, table);
    const uint32_t* direct = palette_.direct();
    const Rgb555Layout* layout = palette_.direct_layout();  // RGB555 by arithmetic
    // Several pixels a step.
    const auto [small, indexed] = make_byte_palettes(table, GrNumColors(), frame.bytes_per_pixel == 1);
    for (int y = rows.first; y < rows.first + rows.count; ++y) {
      uint32_t* out = picture_.data() + size_t(y) * width_;
      const uint8_t* in = shown_frame_.row(y);
      if (small) {
        convert_small_row(out, in, frame.width, *small);
      } else if (indexed) {
        convert_indexed_row(out, in, frame.width, *indexed);
      } else if (layout != nullptr) {
        convert_rgb555_row(out, in, frame.width, *layout);
      } else {
        convert_direct_row(out, in, frame.width, direct);
      }
    }
  }

  void upload_pointer(const Pointer& pointer) {
    const PointerShape& shape = kit_pointer_shape();
    std::array<uint32_t, PointerShape::width * PointerShape::height> pixels{};
    for (int y = 0; y < PointerShape::height; ++y) {
      for (int x = 0; x < PointerShape::width; ++x) {
        const uint16_t bit = uint16_t(1u << (PointerShape::width - 1 - x));
        uint32_t& out = pixels[y * PointerShape::width + x];
        if (shape.fill[y] & bit) {
          out = pointer.fill;
        } else if (shape.outline[y] & bit) {
          out = pointer.outline;
        }
      }
    }
    bevel_web_pointer_shape(reinterpret_cast<const uint8_t*>(pixels.data()));
  }

  // Hands every queued page event to the kit; the number of kit events posted.
  int drain() {
    int posted = 0;
    int32_t e[6];
    char key[64];
    while (bevel_web_take_event(e, key, sizeof key)) posted += handle(e, key);
    return posted;
  }

  int handle(const int32_t* e, const char* key) {
    const int32_t time = e[5];
    switch (e[0]) {
      case kMotion:
        kit_post_motion(e[1], e[2], time);
        return 1;
      case kButton: {
        if (e[3] < 1 || e[3] > 3) return 0;
        kit_post_button(e[1], e[2], kWebButtons[e[3]], e[4] != 0, time);
        return 1;
      }
      case kKey: {
        const int code = web_key_code(key, e[3]);
        if (code < 0) return 0;
        kit_post_key(code, web_shift_state(e[3]), time);
        return 1;
      }
      default:  // the mouse came or went: only whether the arrow shows changes
        return 0;
    }
  }

  DriverOptions options_;
  bool open_ = false;
  int width_ = 0, height_ = 0;
  ShownFrame shown_frame_;
  std::vector<uint32_t> picture_;     // the frame as the page shows it, RGBA
  PaletteTable palette_;  // frame pixel -> RGBA
  Pointer shown_pointer_;
  double last_yield_ = 0;
};

std::unique_ptr<Driver> make_web_driver(const DriverOptions& options, std::string*) {
  return std::make_unique<WebDriver>(options);
}

// In a page the canvas is always there to show the frame.
bool web_available() { return true; }

}  // namespace

extern const DriverEntry web_driver_entry = {"web", web_available, make_web_driver};

}  // namespace bevel::kit
