// The sdl driver: the kit's frame in an SDL window (X11, Wayland), or on the whole
// screen of a bare console (SDL's KMS/DRM back end) with "fullscreen". Built as a
// module of its own (bevel-driver-sdl.so), loaded only when this driver is tried.
//
// The frame is never drawn into here. At every presentation the band of rows that
// changed is converted through the palette, integer-scaled, one of two ways chosen
// when the window opens:
//   surface: straight into the window's own surface, then only the changed rows are
//            sent to the display (SDL_UpdateWindowSurfaceRects). Where the display
//            has no GPU this is one conversion and one copy; no renderer is made, so
//            no GL library (Mesa's llvmpipe and its thread a core) is ever loaded.
//   texture: into a streaming texture that the GPU scales and shows, with the
//            pointer as a texture of its own.
// On the surface the pointer is painted over the converted frame and the rows
// under it are converted again when it moves; a palette change shows on pixels
// already drawn either way.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "kit/driver/driver.h"
#include "kit/drivers/common/frame_rgb.h"
#include "kit/drivers/common/palette_rows.h"
#include "kit/drivers/common/palette_table.h"
#include "kit/drivers/common/shown_frame.h"
#include "kit/drivers/common/shown_pointer.h"
#include "kit/drivers/sdl/sdl_display.h"
#include "kit/drivers/sdl/sdl_keys.h"

namespace bevel::kit {
namespace {

// How long a wait for input sleeps before it looks for a request to end.
constexpr int kStopCheckMs = 200;

// Rows changed from their first pixel on are converted this many at a time, while
// the frame's copy of them is still in the cache.
constexpr int kRowsTogether = 16;

uint32_t pack(uint8_t r, uint8_t g, uint8_t b) { return uint32_t{r} << 16 | uint32_t{g} << 8 | b; }

int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

enum class Path { texture, surface };

// A frame rectangle, in frame pixels.
struct Area {
  int x = 0, y = 0, w = 0, h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
  Area cut(int width, int height) const {
    const int x1 = std::max(x, 0), y1 = std::max(y, 0);
    const int x2 = std::min(x + w, width), y2 = std::min(y + h, height);
    return {x1, y1, x2 - x1, y2 - y1};
  }
  bool meets(const Area& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
};

class SdlDriver final : public Driver {
 public:
  explicit SdlDriver(const DriverOptions& options)
      : options_(options), title_(options.title.empty() ? "bevel" : options.title) {}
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
    window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width_ * scale,
                               height_ * scale, flags);
    bool ready = window_ != nullptr;
    if (ready) {
      name_lost_display(window_);
      path_ = presentation_path();
      ready = path_ == Path::surface ? open_surface() : open_texture();
      // A window surface of a shape this driver does not write (not 32 bits a pixel):
      // SDL's renderer converts for it.
      if (!ready && path_ == Path::surface) {
        path_ = Path::texture;
        ready = open_texture();
      }
    }
    if (!ready) {
      *error = std::string("cannot open a ") + std::to_string(width_) + "x" + std::to_string(height_) +
               " window: " + SDL_GetError();
      close();
      return false;
    }
    if (options_.verbose) say_how();
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();
    palette_.start(frame.bytes_per_pixel, target_packer());
    return true;
  }

  void close() override {
    if (pointer_texture_) SDL_DestroyTexture(pointer_texture_);
    if (frame_texture_) SDL_DestroyTexture(frame_texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) {
      SDL_StopTextInput();
      SDL_ShowCursor(SDL_ENABLE);
      SDL_DestroyWindow(window_);  // the window surface goes with it
    }
    pointer_texture_ = nullptr;
    frame_texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    surface_ = nullptr;
    // A new window starts from nothing shown.
    shown_frame_.clear();
    shown_pointer_ = Pointer{};
    palette_.palette_changed();
    rerender_ = true;
  }

  bool has_mouse() override { return true; }

  // SDL's event queue takes events from any thread: a user event ends the wait.
  void wake() override {
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    SDL_PushEvent(&event);
  }

  void pump(int timeout_ms) override {
    present();
    const Uint32 start = SDL_GetTicks();
    woken_ = false;
    int posted = drain();
    // The wait goes in slices, so that a signal asking the program to end is seen:
    // SDL's own wait sleeps through it.
    while (posted == 0 && timeout_ms != 0 && !kit_stop_requested() && !woken_) {
      int slice = kStopCheckMs;
      if (timeout_ms > 0) {
        const int left = timeout_ms - int(SDL_GetTicks() - start);
        if (left <= 0) break;
        slice = std::min(slice, left);
      }
      SDL_Event event;
      if (!SDL_WaitEventTimeout(&event, slice)) continue;
      posted += handle(event) + drain();
      if (rerender_) present();
    }
  }

  void present() override {
    const GrFrame* frame = kit_frame();
    if (!window_ || !frame || frame->width != width_ || frame->height != height_) return;
    const Pointer pointer = current_pointer();
    if (path_ == Path::surface) {
      if (!take_surface() || !present_on_surface(*frame, pointer)) return;
    } else {
      const Rows changed = take_frame(*frame);
      if (changed.count == 0 && !rerender_ && pointer == shown_pointer_) return;
      present_through_texture(*frame, changed, pointer);
    }
    shown_pointer_ = pointer;
    rerender_ = false;
  }

  void palette_changed() override { palette_.palette_changed(); }

  void set_title(const std::string& title) override {
    title_ = title;
    if (window_ != nullptr) SDL_SetWindowTitle(window_, title_.c_str());
  }

  // 0x00RRGGBB is what the texture holds, and what a window surface of X11's usual
  // format does: there the kit's conversion (shared with a mirror) is copied.
  bool wants_rgb() override {
    return window_ != nullptr && palette_.direct() == nullptr &&
           (path_ == Path::texture || (surface_ != nullptr && surface_format_ == SDL_PIXELFORMAT_RGB888));
  }

  void present_rgb(const FrameRgb& rgb) override {
    rgb_ = rgb.width() == width_ && wants_rgb() ? &rgb : nullptr;
    present();
    rgb_ = nullptr;
  }

 private:
  using Pointer = ShownPointer<uint32_t>;  // 0xFFRRGGBB
  static Area area_of(const Pointer& p) { return {p.x, p.y, PointerShape::width, PointerShape::height}; }

  // --- opening ---------------------------------------------------------------------

  // The user (SDL_FRAMEBUFFER_ACCELERATION) or the program (that hint, set before the
  // window opens) decides where it is set; else whether the display has a GPU.
  Path presentation_path() const {
    const char* hint = SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    if (hint != nullptr && *hint != '\0') {
      return (*hint == '0' || SDL_strcasecmp(hint, "false") == 0) ? Path::surface : Path::texture;
    }
    return display_has_gpu(window_) ? Path::texture : Path::surface;
  }

  bool open_surface() {
    // Without the hint SDL would make a GL context just to decide how to back the
    // surface, loading the GL libraries this path exists to avoid.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    surface_ = SDL_GetWindowSurface(window_);
    if (surface_ == nullptr || surface_->format->BytesPerPixel != 4) {
      surface_ = nullptr;
      return false;
    }
    surface_format_ = surface_->format->format;
    return true;
  }

  bool open_texture() {
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) return false;
    frame_texture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width_, height_);
    pointer_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                         PointerShape::width, PointerShape::height);
    if (!frame_texture_ || !pointer_texture_) return false;
    SDL_SetTextureBlendMode(pointer_texture_, SDL_BLENDMODE_BLEND);
    return true;
  }

  void say_how() const {
    const char* video = SDL_GetCurrentVideoDriver();
    if (path_ == Path::surface) {
      std::fprintf(stderr, "bevel: sdl driver: %s, %dx%d: converting straight into the window surface (%s)\n",
                   video, width_, height_, SDL_GetPixelFormatName(surface_format_));
      return;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    std::fprintf(stderr, "bevel: sdl driver: %s, %dx%d: converting into a streaming texture of the %s renderer%s\n",
                 video, width_, height_, info.name != nullptr ? info.name : "?",
                 (info.flags & SDL_RENDERER_ACCELERATED) ? "" : " (software)");
  }

  // --- the frame and the palette ---------------------------------------------------

  // The window's surface as it is now: a resize makes a new one, which holds nothing
  // of the frame yet. false when SDL has none to give.
  bool take_surface() {
    SDL_Surface* now = SDL_GetWindowSurface(window_);
    if (now == nullptr || now->format->BytesPerPixel != 4) return false;
    if (now != surface_ || surface_stale_ || now->format->format != surface_format_) {
      surface_ = now;
      surface_format_ = now->format->format;
      surface_stale_ = false;
      shown_frame_.clear();
      rerender_ = true;
      palette_.repack(target_packer());  // the new surface's format
    }
    return true;
  }

  // A colour as the target stores it: the window surface's format, or the texture's
  // (RGB888).
  uint32_t target_pixel(uint8_t r, uint8_t g, uint8_t b) const {
    return path_ == Path::surface ? SDL_MapRGB(surface_->format, r, g, b) : pack(r, g, b);
  }
  struct TargetPacker {  // target_pixel, for the palette table
    const SdlDriver* driver;
    uint32_t operator()(const Rgb& c) const { return driver->target_pixel(c.r, c.g, c.b); }
  };
  TargetPacker target_packer() const { return {this}; }

  // The rows from the first changed one to the last must be made again: all of them
  // the first time and after a palette change.
  Rows take_frame(const GrFrame& frame) { return rows_to_convert(frame, &shown_frame_, &palette_, target_packer()); }

  // Converts frame rows of an area (as last taken) into a 32-bit image, each frame
  // pixel as a scale x scale block; its tables are made once for all the areas of a
  // presentation, at the first (none when nothing changed).
  class AreaConverter {
   public:
    AreaConverter(const SdlDriver& driver, int scale, bool streamed)
        : width_(driver.width_),
          rgb_(driver.rgb_),
          shown_(driver.shown_frame_),
          direct_(driver.palette_.direct()),
          layout_(driver.palette_.direct_layout()),  // RGB555 by arithmetic, where it packs so
          bpp_(direct_ == nullptr ? 1 : 2),
          scale_(scale),
          streamed_(streamed),
          cells_(driver.palette_.cells()) {}
    ~AreaConverter() {
      if (streamed_ && ready_) finish_streamed_rows();
    }
    AreaConverter(const AreaConverter&) = delete;
    AreaConverter& operator=(const AreaConverter&) = delete;

    // `out` is the image's pixel for the area's top-left one, `pitch` bytes a row.
    void convert(Area area, uint8_t* out, int pitch) const {
      if (!ready_) {
        if (bpp_ == 1) std::memcpy(table_, cells_, sizeof table_);
        // Several pixels a step, unscaled.
        palettes_ = make_byte_palettes(table_, GrNumColors(), rgb_ == nullptr && bpp_ == 1 && scale_ == 1);
        ready_ = true;
      }
      // Whole rows, unscaled, in an image whose rows follow one another as the frame's
      // copy's do: one long row, converted by one call (a call a row costs what a tenth
      // of a row's conversion does at 640 pixels).
      if (scale_ == 1 && area.x == 0 && area.w == width_ && pitch == width_ * 4) {
        area.w *= area.h;
        area.h = 1;
      }
      const SmallPalette* small = palettes_.small.get();
      const IndexedPalette* indexed = palettes_.indexed.get();
      const int scale = scale_;
      const bool streamed = streamed_;
      const size_t out_bytes = size_t(area.w) * scale * 4;
      for (int y = 0; y < area.h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(out + size_t(y) * scale * pitch);
        const uint8_t* in = shown_.row(area.y + y) + size_t(area.x) * bpp_;
        if (rgb_ != nullptr) {
          copy_rgb_row_scaled(row, rgb_->row(area.y + y) + area.x, area.w, scale);
        } else if (small && streamed) {
          convert_small_row_streamed(row, in, area.w, *small);
        } else if (small) {
          convert_small_row(row, in, area.w, *small);
        } else if (indexed && streamed) {
          convert_indexed_row_streamed(row, in, area.w, *indexed);
        } else if (indexed) {
          convert_indexed_row(row, in, area.w, *indexed);
        } else if (bpp_ == 1) {
          convert_indexed_row_scaled(row, in, area.w, table_, scale);
        } else if (scale == 1 && layout_ != nullptr) {
          streamed ? convert_rgb555_row_streamed(row, in, area.w, *layout_)
                   : convert_rgb555_row(row, in, area.w, *layout_);
        } else if (scale == 1 && streamed) {
          convert_direct_row_streamed(row, reinterpret_cast<const uint16_t*>(in), area.w, direct_);
        } else {
          convert_direct_row_scaled(row, reinterpret_cast<const uint16_t*>(in), area.w, direct_, scale);
        }
        for (int k = 1; k < scale; ++k) {
          std::memcpy(reinterpret_cast<uint8_t*>(row) + size_t(k) * pitch, row, out_bytes);
        }
      }
    }

    // Whether a changed row goes through convert_keeping: RGB555 by arithmetic, unscaled.
    bool keeps() const { return rgb_ == nullptr && bpp_ == 2 && scale_ == 1 && layout_ != nullptr; }

    // n pixels of a frame row from `in` into `out`, copied into `keep` (the frame's copy)
    // on the way: the row is read once, for both (plain stores: at every size measured
    // as fast as or faster than streamed ones here, the copy being written anyway).
    void convert_keeping(const uint8_t* in, uint8_t* keep, int n, uint8_t* out) const {
      convert_rgb555_row_keeping(reinterpret_cast<uint32_t*>(out), keep, in, n, *layout_);
    }

   private:
    int width_;  // the frame's
    const FrameRgb* rgb_;
    const ShownFrame& shown_;
    const uint32_t* direct_;
    const Rgb555Layout* layout_;
    int bpp_, scale_;
    bool streamed_;
    const uint32_t* cells_;
    mutable bool ready_ = false;
    mutable uint32_t table_[256];  // a copy of its own: see convert_indexed_row
    mutable BytePalettes palettes_;
  };

  // --- the pointer -------------------------------------------------------------------

  // Over another window the arrow would only be a stale copy: the real pointer has
  // left, and nothing of the frame should be hidden by it.
  Pointer current_pointer() const {
    return pointer_now<uint32_t>(SDL_GetMouseFocus() == window_, [this](int c) { return pointer_rgb(c); });
  }

  // The colour a pointer colour number shows, opaque. A number that names no colour
  // (a failed colour lookup passes -1 along) shows what a pixel of its low bits shows.
  uint32_t pointer_rgb(int color) const {
    const Rgb c = palette_.colour_of(color);
    return 0xFF000000u | pack(c.r, c.g, c.b);
  }

  // The arrow's pixel (x, y): 1 fill, 2 outline, 0 transparent.
  static int arrow_pixel(int x, int y) {
    const PointerShape& shape = kit_pointer_shape();
    const uint16_t bit = uint16_t(1u << (PointerShape::width - 1 - x));
    return (shape.fill[y] & bit) ? 1 : (shape.outline[y] & bit) ? 2 : 0;
  }

  // --- the surface path ------------------------------------------------------------

  // Where the frame lands in an output of out_w x out_h pixels: centred, scaled by
  // the largest whole factor that fits (no more than asked for, unless full screen),
  // never below 1.
  SDL_Rect placement(int out_w, int out_h) const {
    int scale = std::min(out_w / width_, out_h / height_);
    if (!options_.fullscreen) scale = std::min(scale, std::max(1, options_.scale));
    scale = std::max(1, scale);
    return {(out_w - width_ * scale) / 2, (out_h - height_ * scale) / 2, width_ * scale, height_ * scale};
  }

  SDL_Rect on_surface(const SDL_Rect& dst, const Area& a) const {
    const int scale = dst.w / width_;
    return {dst.x + a.x * scale, dst.y + a.y * scale, a.w * scale, a.h * scale};
  }

  uint8_t* surface_pixel(int x, int y) const {
    return static_cast<uint8_t*>(surface_->pixels) + size_t(y) * surface_->pitch + size_t(x) * 4;
  }

  void paint_area(const AreaConverter& converter, const SDL_Rect& dst, const Area& area) {
    if (area.empty()) return;
    const SDL_Rect at = on_surface(dst, area);
    converter.convert(area, surface_pixel(at.x, at.y), surface_->pitch);
  }

  // The arrow over the frame, cut at the frame's edges like anything drawn on the screen.
  void paint_pointer(const SDL_Rect& dst, const Pointer& p) {
    const int scale = dst.w / width_;
    const uint32_t fill = SDL_MapRGB(surface_->format, uint8_t(p.fill >> 16), uint8_t(p.fill >> 8), uint8_t(p.fill));
    const uint32_t outline =
        SDL_MapRGB(surface_->format, uint8_t(p.outline >> 16), uint8_t(p.outline >> 8), uint8_t(p.outline));
    const Area shown = area_of(p).cut(width_, height_);
    for (int y = shown.y; y < shown.y + shown.h; ++y) {
      for (int x = shown.x; x < shown.x + shown.w; ++x) {
        const int kind = arrow_pixel(x - p.x, y - p.y);
        if (kind == 0) continue;
        const uint32_t v = kind == 1 ? fill : outline;
        for (int k = 0; k < scale; ++k) {
          auto* out = reinterpret_cast<uint32_t*>(surface_pixel(dst.x + x * scale, dst.y + y * scale + k));
          std::fill(out, out + scale, v);
        }
      }
    }
  }

  // Black around a frame that does not fill the window.
  void clear_borders(const SDL_Rect& dst) {
    const uint32_t black = SDL_MapRGB(surface_->format, 0, 0, 0);
    const SDL_Rect borders[4] = {{0, 0, surface_->w, dst.y},
                                 {0, dst.y + dst.h, surface_->w, surface_->h - dst.y - dst.h},
                                 {0, dst.y, dst.x, dst.h},
                                 {dst.x + dst.w, dst.y, surface_->w - dst.x - dst.w, dst.h}};
    for (const SDL_Rect& r : borders) {
      if (r.w > 0 && r.h > 0) SDL_FillRect(surface_, &r, black);
    }
  }

  // Takes the frame and shows what changed on the window surface: false when nothing
  // did (or the surface cannot be written now).
  bool present_on_surface(const GrFrame& frame, const Pointer& pointer) {
    if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) return false;
    const SDL_Rect dst = placement(surface_->w, surface_->h);
    // Every pixel after a palette change, or where nothing of the frame was shown yet.
    const bool whole = (frame.bytes_per_pixel == 1 && palette_.take(target_packer())) || !shown_frame_.holds(frame);
    const bool moved = pointer != shown_pointer_;
    const Area under = area_of(shown_pointer_).cut(width_, height_);
    const bool uncovered = shown_pointer_.visible && moved && !under.empty();
    Rows changed;
    {
      // Written past the cache only where the picture would not stay in it anyway.
      const AreaConverter converter(*this, dst.w / width_, size_t(dst.w) * dst.h * 4 >= kStreamedFrom);
      bool fresh = false;
      if (whole) {
        shown_frame_.take(frame, &fresh);
        changed = {0, height_};
        paint_area(converter, dst, {0, 0, width_, height_});
      } else if (converter.keeps()) {
        // Each changed row read once from the frame, for the conversion and the copy.
        const auto convert_row = [&](int y, size_t at, const uint8_t* row, uint8_t* copy) {
          const int x = int(at / 2);
          converter.convert_keeping(row + at, copy + at, width_ - x, surface_pixel(dst.x + x, dst.y + y));
        };
        changed = shown_frame_.take_leaving_copy(frame, &fresh, convert_row);
      } else {
        // Each changed row converted from its first changed block on (the rest of it
        // shows those pixels already), soon after it is taken: rows changed from their
        // start a few together, others at once.
        const int scale = dst.w / width_, pitch = surface_->pitch;
        const int bpp_shift = frame.bytes_per_pixel == 2 ? 1 : 0;
        Rows whole_rows;
        const auto convert_whole_rows = [&] {
          if (whole_rows.empty()) return;
          converter.convert({0, whole_rows.first, width_, whole_rows.count},
                            surface_pixel(dst.x, dst.y + whole_rows.first * scale), pitch);
          whole_rows = {};
        };
        changed = shown_frame_.take(frame, &fresh, [&](int y, size_t at) {
          if (at == 0) {
            if (whole_rows.count >= kRowsTogether || (!whole_rows.empty() && whole_rows.end() != y)) {
              convert_whole_rows();
            }
            whole_rows.add(y, 1);
            return;
          }
          const int x = int(at >> bpp_shift);
          converter.convert({x, y, width_ - x, 1}, surface_pixel(dst.x + x * scale, dst.y + y * scale), pitch);
        });
        convert_whole_rows();
      }
      // Where the arrow was, the frame shows again; where it is, it goes on top.
      if (uncovered) paint_area(converter, dst, under);
    }
    if (changed.empty() && !rerender_ && !moved) {
      if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
      return false;
    }
    const Area band = {0, changed.first, width_, changed.count};
    SDL_Rect sent[3];
    int count = 0;
    if (rerender_) clear_borders(dst);
    if (uncovered) sent[count++] = on_surface(dst, under);
    if (!band.empty()) sent[count++] = on_surface(dst, band);
    const Area over = area_of(pointer).cut(width_, height_);
    if (pointer.visible && !over.empty() && (moved || over.meets(band) || rerender_)) {
      paint_pointer(dst, pointer);
      sent[count++] = on_surface(dst, over);
    }
    if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
    if (rerender_) {
      SDL_UpdateWindowSurface(window_);
    } else if (count > 0) {
      SDL_UpdateWindowSurfaceRects(window_, sent, count);
    }
    return true;
  }

  // --- the texture path ------------------------------------------------------------

  void present_through_texture(const GrFrame& frame, Rows changed, const Pointer& pointer) {
    if (changed.count > 0) upload_frame(frame, changed);
    if (pointer.visible && (pointer.fill != shown_pointer_.fill || pointer.outline != shown_pointer_.outline)) {
      upload_pointer(pointer);
    }
    render(pointer);
  }

  void upload_frame(const GrFrame& frame, Rows rows) {
    void* pixels = nullptr;
    int pitch = 0;
    const SDL_Rect band = {0, rows.first, frame.width, rows.count};
    if (SDL_LockTexture(frame_texture_, &band, &pixels, &pitch) != 0) return;
    // SDL copies the texture next: its lines are best left in the cache.
    const AreaConverter converter(*this, 1, false);
    converter.convert({0, rows.first, frame.width, rows.count}, static_cast<uint8_t*>(pixels), pitch);
    SDL_UnlockTexture(frame_texture_);
  }

  void upload_pointer(const Pointer& pointer) {
    std::array<uint32_t, PointerShape::width * PointerShape::height> pixels{};
    for (int y = 0; y < PointerShape::height; ++y) {
      for (int x = 0; x < PointerShape::width; ++x) {
        const int kind = arrow_pixel(x, y);
        if (kind != 0) pixels[y * PointerShape::width + x] = kind == 1 ? pointer.fill : pointer.outline;
      }
    }
    SDL_UpdateTexture(pointer_texture_, nullptr, pixels.data(), PointerShape::width * 4);
  }

  void render(const Pointer& pointer) {
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    const SDL_Rect dst = placement(out_w, out_h);
    const int scale = dst.w / width_;
    // Only a frame that leaves borders needs the output cleared: clearing a window
    // the frame then covers whole costs as much again as the copy of the frame.
    if (dst.x > 0 || dst.y > 0 || dst.w < out_w || dst.h < out_h) {
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
      SDL_RenderClear(renderer_);
    }
    SDL_RenderCopy(renderer_, frame_texture_, nullptr, &dst);
    if (pointer.visible) {
      // The arrow is cut at the frame's edges like anything drawn on the screen.
      SDL_RenderSetClipRect(renderer_, &dst);
      const SDL_Rect at = {dst.x + pointer.x * scale, dst.y + pointer.y * scale, PointerShape::width * scale,
                           PointerShape::height * scale};
      SDL_RenderCopy(renderer_, pointer_texture_, nullptr, &at);
      SDL_RenderSetClipRect(renderer_, nullptr);
    }
    SDL_RenderPresent(renderer_);
  }

  // --- input ---------------------------------------------------------------------------

  // A window position (SDL's mouse coordinates) as a frame pixel.
  void to_frame(int wx, int wy, int* fx, int* fy) const {
    int win_w = 1, win_h = 1, out_w = 1, out_h = 1;
    SDL_GetWindowSize(window_, &win_w, &win_h);
    if (renderer_) {
      SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    } else if (surface_) {
      out_w = surface_->w;
      out_h = surface_->h;
    } else {
      out_w = win_w;
      out_h = win_h;
    }
    const SDL_Rect dst = placement(out_w, out_h);
    const int scale = dst.w / width_;
    *fx = floor_div(wx * out_w / std::max(1, win_w) - dst.x, scale);
    *fy = floor_div(wy * out_h / std::max(1, win_h) - dst.y, scale);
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
      case SDL_USEREVENT:
        woken_ = true;
        return 0;
      case SDL_WINDOWEVENT:
        // Uncovered, resized, entered or left: the picture (and whether the arrow
        // belongs on it) must be shown again. A new size makes a new window surface.
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) surface_stale_ = true;
        rerender_ = true;
        return 0;
      case SDL_MOUSEMOTION:
        if (!window_) return 0;
        to_frame(event.motion.x, event.motion.y, &x, &y);
        kit_post_motion(x, y, time);
        return 1;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        const int button = event.button.button == SDL_BUTTON_LEFT    ? M_LEFT
                           : event.button.button == SDL_BUTTON_RIGHT  ? M_RIGHT
                           : event.button.button == SDL_BUTTON_MIDDLE ? M_MIDDLE
                                                                      : 0;
        if (!button || !window_) return 0;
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
  std::string title_;  // the window's: title= in BEVEL_DRIVER, else the program's name
  SDL_Window* window_ = nullptr;
  Path path_ = Path::texture;
  SDL_Surface* surface_ = nullptr;  // the window's own (surface path)
  Uint32 surface_format_ = 0;
  bool surface_stale_ = false;
  SDL_Renderer* renderer_ = nullptr;  // texture path
  SDL_Texture* frame_texture_ = nullptr;
  SDL_Texture* pointer_texture_ = nullptr;
  int width_ = 0, height_ = 0;

  ShownFrame shown_frame_;
  PaletteTable palette_;  // frame pixel -> target pixel
  Pointer shown_pointer_;
  const FrameRgb* rgb_ = nullptr;  // the kit's conversion, during present_rgb
  bool rerender_ = true;
  bool woken_ = false;
};

void set_hints() {
  // The program's own signal handling stays: SDL would turn Ctrl-C into a close.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // SDL drops a click that comes within a few milliseconds of the window taking the
  // focus; clicks queued while the program was busy arrive just like that, and the
  // kit promises that no press is lost.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
}

// SDL's video, once open for the default choice's question, stays open for the
// driver that follows.
bool video_open = false;

std::unique_ptr<Driver> make_sdl_driver(const DriverOptions& options, std::string* error) {
  set_hints();
  if (!video_open && !open_sdl_video(!options.name.empty(), error)) return nullptr;
  video_open = false;  // the driver's to stop now
  return std::make_unique<SdlDriver>(options);
}

// The default choice takes this driver only where a real display opens.
bool sdl_available() {
  if (video_open) return true;
  set_hints();
  std::string error;
  video_open = open_sdl_video(false, &error);
  return video_open;
}

}  // namespace

extern const DriverEntry module_driver_entry = {"sdl", sdl_available, make_sdl_driver};

}  // namespace bevel::kit
