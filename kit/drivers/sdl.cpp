// The sdl driver: the kit's frame in an SDL window (X11, Wayland), or on the whole
// screen of a bare console (SDL's KMS/DRM back end) with "fullscreen".
//
// The frame is never drawn into here. At every presentation it is converted through
// the palette into a streaming texture, integer-scaled, and the pointer is laid on
// top as a texture of its own, so moving the pointer costs no conversion and a
// palette change shows on pixels already drawn.
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <array>
#include <cstring>
#include <vector>

#include "kit/driver.h"
#include "kit/drivers/palette_rows.h"
#include "kit/drivers/sdl_keys.h"

namespace bevel::kit {
namespace {

uint32_t pack(uint8_t r, uint8_t g, uint8_t b) { return uint32_t{r} << 16 | uint32_t{g} << 8 | b; }

bool same_rgb(const Rgb& a, const Rgb& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

class SdlDriver final : public Driver {
 public:
  explicit SdlDriver(const DriverOptions& options) : options_(options) {}
  ~SdlDriver() override {
    close();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  const char* name() const override { return "sdl"; }

  bool open(const GrFrame& frame, std::string* error) override {
    close();
    width_ = frame.width;
    height_ = frame.height;
    const int scale = std::max(1, options_.scale);
    const Uint32 flags = options_.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
    window_ = SDL_CreateWindow("bevel", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width_ * scale,
                               height_ * scale, flags);
    if (window_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (window_ && !renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_) {
      frame_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                         width_, height_);
      pointer_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                           PointerShape::width, PointerShape::height);
    }
    if (!frame_texture_ || !pointer_texture_) {
      *error = std::string("cannot open a ") + std::to_string(width_) + "x" + std::to_string(height_) +
               " window: " + SDL_GetError();
      close();
      return false;
    }
    SDL_SetTextureBlendMode(pointer_texture_, SDL_BLENDMODE_BLEND);
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();
    direct_table_.clear();
    if (frame.bytes_per_pixel == 2) build_direct_table();
    return true;
  }

  void close() override {
    if (pointer_texture_) SDL_DestroyTexture(pointer_texture_);
    if (frame_texture_) SDL_DestroyTexture(frame_texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) {
      SDL_StopTextInput();
      SDL_ShowCursor(SDL_ENABLE);
      SDL_DestroyWindow(window_);
    }
    pointer_texture_ = nullptr;
    frame_texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    // A new window starts from nothing shown.
    shown_frame_.clear();
    shown_pointer_ = Pointer{};
    palette_dirty_ = true;
  }

  bool has_mouse() override { return true; }

  void pump(int timeout_ms) override {
    present();
    const Uint32 start = SDL_GetTicks();
    int posted = drain();
    while (posted == 0 && timeout_ms != 0) {
      SDL_Event event;
      int got;
      if (timeout_ms < 0) {
        got = SDL_WaitEvent(&event);
      } else {
        const int left = timeout_ms - int(SDL_GetTicks() - start);
        if (left <= 0) break;
        got = SDL_WaitEventTimeout(&event, left);
      }
      if (!got) {
        if (timeout_ms < 0) kit_end_program(1, std::string("bevel: sdl driver: waiting for input failed: ") + SDL_GetError());
        break;
      }
      posted += handle(event) + drain();
      if (rerender_) present();
    }
  }

  void present() override {
    const GrFrame* frame = kit_frame();
    if (!renderer_ || !frame || frame->width != width_ || frame->height != height_) return;
    const Rows changed = take_frame(*frame);
    const Pointer pointer = current_pointer();
    if (changed.count == 0 && !rerender_ && pointer == shown_pointer_) return;
    if (changed.count > 0) upload_frame(*frame, changed);
    if (pointer.visible && (pointer.fill != shown_pointer_.fill || pointer.outline != shown_pointer_.outline)) {
      upload_pointer(pointer);
    }
    shown_pointer_ = pointer;
    rerender_ = false;
    render();
  }

  void palette_changed() override { palette_dirty_ = true; }

 private:
  struct Pointer {
    bool visible = false;
    int x = 0, y = 0;
    uint32_t fill = 0, outline = 0;  // ARGB; 0: not yet made
    bool operator==(const Pointer&) const = default;
  };

  // Where the frame lands in the renderer's output: centred, scaled by the largest
  // whole factor that fits (no more than asked for, unless full screen), never below 1.
  SDL_Rect placement() const {
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    int scale = std::min(out_w / width_, out_h / height_);
    if (!options_.fullscreen) scale = std::min(scale, std::max(1, options_.scale));
    scale = std::max(1, scale);
    return {(out_w - width_ * scale) / 2, (out_h - height_ * scale) / 2, width_ * scale, height_ * scale};
  }

  // A window position (SDL's mouse coordinates) as a frame pixel.
  void to_frame(int wx, int wy, int* fx, int* fy) const {
    int win_w = 1, win_h = 1, out_w = 1, out_h = 1;
    SDL_GetWindowSize(window_, &win_w, &win_h);
    SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    const SDL_Rect dst = placement();
    const int scale = dst.w / width_;
    *fx = floor_div(wx * out_w / std::max(1, win_w) - dst.x, scale);
    *fy = floor_div(wy * out_h / std::max(1, win_h) - dst.y, scale);
  }

  Pointer current_pointer() const {
    const MouseCursorState state = MouseGetCursorState();
    Pointer p;
    // Over another window the arrow would only be a stale copy: the real pointer
    // has left, and nothing of the frame should be hidden by it.
    p.visible = state.shown && SDL_GetMouseFocus() == window_;
    if (!p.visible) return p;
    p.x = state.x;
    p.y = state.y;
    p.fill = pointer_rgb(state.fg);
    p.outline = pointer_rgb(state.bg);
    return p;
  }

  // The colour a pointer colour number shows, opaque. A number that names no colour
  // (a failed colour lookup passes -1 along) shows what a pixel of its low bits shows.
  uint32_t pointer_rgb(int color) const {
    const auto v = uint32_t(color) & uint32_t(GrNumColors() - 1);
    if (!direct_table_.empty()) return 0xFF000000u | direct_table_[v];
    const Rgb& c = kit_palette()[v];
    return 0xFF000000u | pack(c.r, c.g, c.b);
  }

  // A band of frame rows: the first and how many (0: none).
  struct Rows {
    int first = 0, count = 0;
  };

  // Compares the frame and the palette with what was last uploaded and keeps a copy
  // of what changed. The rows from the first changed one to the last must be remade
  // in the texture: all of them the first time and after a palette change.
  Rows take_frame(const GrFrame& frame) {
    const size_t row_bytes = size_t(frame.width) * frame.bytes_per_pixel;
    const bool fresh = shown_frame_.size() != row_bytes * frame.height;
    if (fresh) shown_frame_.resize(row_bytes * frame.height);
    int first = frame.height, last = -1;
    for (int y = 0; y < frame.height; ++y) {
      const uint8_t* row = frame.data + size_t(y) * frame.pitch;
      uint8_t* copy = shown_frame_.data() + y * row_bytes;
      if (fresh || std::memcmp(row, copy, row_bytes) != 0) {
        std::memcpy(copy, row, row_bytes);
        first = std::min(first, y);
        last = y;
      }
    }
    if ((frame.bytes_per_pixel == 1 && take_palette()) || fresh) return {0, frame.height};
    return last < 0 ? Rows{} : Rows{first, last - first + 1};
  }

  bool take_palette() {
    const Rgb* palette = kit_palette();
    bool changed = palette_dirty_;
    for (int i = 0; i < 256; ++i) {
      if (!same_rgb(palette[i], shown_palette_[i]) || table_[i] == 0) {
        shown_palette_[i] = palette[i];
        table_[i] = 0xFF000000u | pack(palette[i].r, palette[i].g, palette[i].b);
        changed = true;
      }
    }
    palette_dirty_ = false;
    return changed;
  }

  // RGB555 pixels expand exactly as the kit reports their colour, so the window
  // and the kit's saved pictures agree.
  void build_direct_table() {
    direct_table_.resize(32768);
    for (int v = 0; v < 32768; ++v) {
      int r = 0, g = 0, b = 0;
      GrQueryColor(v, &r, &g, &b);
      direct_table_[v] = pack(uint8_t(r), uint8_t(g), uint8_t(b));
    }
  }

  void upload_frame(const GrFrame& frame, Rows rows) {
    void* pixels = nullptr;
    int pitch = 0;
    const SDL_Rect band = {0, rows.first, frame.width, rows.count};
    if (SDL_LockTexture(frame_texture_, &band, &pixels, &pitch) != 0) return;
    uint32_t rgb[256];
    for (int i = 0; i < 256; ++i) rgb[i] = table_[i] & 0xFFFFFFu;
    for (int y = rows.first; y < rows.first + rows.count; ++y) {
      auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + size_t(y - rows.first) * pitch);
      const uint8_t* in = shown_frame_.data() + size_t(y) * frame.width * frame.bytes_per_pixel;
      if (frame.bytes_per_pixel == 1) {
        convert_indexed_row(out, in, frame.width, rgb);
      } else {
        const auto* in16 = reinterpret_cast<const uint16_t*>(in);
        for (int x = 0; x < frame.width; ++x) out[x] = direct_table_[in16[x] & 0x7FFF];
      }
    }
    SDL_UnlockTexture(frame_texture_);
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
    SDL_UpdateTexture(pointer_texture_, nullptr, pixels.data(), PointerShape::width * 4);
  }

  void render() {
    const SDL_Rect dst = placement();
    const int scale = dst.w / width_;
    // Only a frame that leaves borders needs the output cleared: clearing a window
    // the frame then covers whole costs as much again as the copy of the frame.
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    if (dst.x > 0 || dst.y > 0 || dst.w < out_w || dst.h < out_h) {
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
      SDL_RenderClear(renderer_);
    }
    SDL_RenderCopy(renderer_, frame_texture_, nullptr, &dst);
    if (shown_pointer_.visible) {
      // The arrow is cut at the frame's edges like anything drawn on the screen.
      SDL_RenderSetClipRect(renderer_, &dst);
      const SDL_Rect at = {dst.x + shown_pointer_.x * scale, dst.y + shown_pointer_.y * scale,
                           PointerShape::width * scale, PointerShape::height * scale};
      SDL_RenderCopy(renderer_, pointer_texture_, nullptr, &at);
      SDL_RenderSetClipRect(renderer_, nullptr);
    }
    SDL_RenderPresent(renderer_);
  }

  int drain() {
    int posted = 0;
    SDL_Event event;
    while (SDL_PollEvent(&event)) posted += handle(event);
    return posted;
  }

  // Turns one SDL event into kit input; the number of kit events posted.
  int handle(const SDL_Event& event) {
    const auto time = int32_t(event.common.timestamp);
    int x = 0, y = 0;
    switch (event.type) {
      case SDL_QUIT:
        kit_end_program(0, "");
      case SDL_WINDOWEVENT:
        // Uncovered, resized, entered or left: the picture (and whether the arrow
        // belongs on it) must be shown again; the textures still hold it.
        rerender_ = true;
        return 0;
      case SDL_MOUSEMOTION:
        if (!renderer_) return 0;
        to_frame(event.motion.x, event.motion.y, &x, &y);
        kit_post_motion(x, y, time);
        return 1;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        const int button = event.button.button == SDL_BUTTON_LEFT    ? M_LEFT
                           : event.button.button == SDL_BUTTON_RIGHT  ? M_RIGHT
                           : event.button.button == SDL_BUTTON_MIDDLE ? M_MIDDLE
                                                                      : 0;
        if (!button || !renderer_) return 0;
        to_frame(event.button.x, event.button.y, &x, &y);
        kit_post_button(x, y, button, event.type == SDL_MOUSEBUTTONDOWN, time);
        return 1;
      }
      case SDL_KEYDOWN: {
        const int key = sdl_key_code(event.key.keysym.sym, event.key.keysym.mod);
        if (key < 0) return 0;
        kit_post_key(key, sdl_shift_state(event.key.keysym.mod), time);
        return 1;
      }
      case SDL_TEXTINPUT: {
        int posted = 0;
        const int kbstat = sdl_shift_state(SDL_GetModState());
        for (const int key : sdl_text_keys(event.text.text)) {
          kit_post_key(key, kbstat, time);
          ++posted;
        }
        return posted;
      }
      default:
        return 0;
    }
  }

  DriverOptions options_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* frame_texture_ = nullptr;
  SDL_Texture* pointer_texture_ = nullptr;
  int width_ = 0, height_ = 0;

  std::vector<uint8_t> shown_frame_;  // the frame as last uploaded, rows packed
  std::array<Rgb, 256> shown_palette_{};
  std::array<uint32_t, 256> table_{};  // palette cell -> ARGB; 0: not yet made
  std::vector<uint32_t> direct_table_;  // RGB555 -> RGB, for the 32768-colour mode
  Pointer shown_pointer_;
  bool palette_dirty_ = true;
  bool rerender_ = true;
};

std::unique_ptr<Driver> make_sdl_driver(const DriverOptions& options, std::string* error) {
  // The program's own signal handling stays: SDL would turn Ctrl-C into a close.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // SDL drops a click that comes within a few milliseconds of the window taking the
  // focus; clicks queued while the program was busy arrive just like that, and the
  // kit promises that no press is lost.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *error = std::string("it cannot reach a display: ") + SDL_GetError();
    return nullptr;
  }
  return std::make_unique<SdlDriver>(options);
}

// A desktop session names its display in the environment.
bool display_reachable() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x != nullptr && *x != '\0') || (w != nullptr && *w != '\0');
}

}  // namespace

extern const DriverEntry sdl_driver_entry = {"sdl", display_reachable, make_sdl_driver};

}  // namespace bevel::kit
