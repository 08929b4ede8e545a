// The kit's work in every mode (2, 16, 256, 32768 colours) at three sizes, each
// beside the physical limit of the same work - memset or memcpy of the same bytes, at
// the same place in a frame of the same size - and beside a peer library doing it
// where one exists. The groups are named "limits|WORK|COLOURS|WxH"; within one, "bevel"
// is the kit, "limit ..." the memory operation and "peer ..." the library, so the
// report divides the kit's rate by each of the others' from the same run.
#include <SDL.h>
#include <SDL2_gfxPrimitives.h>
#include <SDL_ttf.h>
#include <pixman.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bench/peers/cases.h"
#include "bench/peers/frames.h"
#include "bevel/kit.h"
#include "bevel/text.h"
#include "bevel/window.h"
#include "kit/core/screen.h"
#include "kit/draw/fill.h"
#include "kit/draw/glyph.h"
#include "kit/drivers/common/palette_rows.h"
#include "kit/drivers/console/console_picture.h"
#include "kit/test_support.h"

namespace bevel::bench {
namespace {

struct Shape {
  int w, h, colors;
  int bpp() const { return colors == 32768 ? 2 : 1; }
  double pixels() const { return double(w) * h; }
  std::string name() const { return std::to_string(w) + "x" + std::to_string(h); }
  auto key() const { return std::make_tuple(w, h, colors); }
};

constexpr int kModeColors[] = {2, 16, 256, 32768};
constexpr std::pair<int, int> kSizes[] = {{640, 480}, {1920, 1080}, {3840, 2160}};

// Colours whose pixel bytes differ (in the 16-bit mode), so no byte-wide shortcut applies.
uint32_t fill_value(const Shape& s) { return s.colors == 32768 ? 0x2A5F : 0x5A & (s.colors - 1); }
int text_fg(const Shape& s) { return s.colors == 32768 ? 0x7FFF : s.colors - 1; }
int text_bg(const Shape& s) { return s.colors == 2 ? 0 : s.colors == 32768 ? 0x0015 : 1; }

bool in_mode(const Shape& s) { return use_memory_screen(s.w, s.h, s.colors); }
const GrFrame& frame() { return *kit::kit_frame(); }
uint8_t* frame_at(int x, int y) {
  const GrFrame& f = frame();
  return f.data + static_cast<size_t>(y) * f.pitch + static_cast<size_t>(x) * f.bytes_per_pixel;
}

// memset of the rows of a w x h block at (x, y) of the kit's own frame: the bytes a
// fill of that block writes, where it writes them.
void memset_block(int x, int y, int w, int h, int byte) {
  const GrFrame& f = frame();
  const size_t bytes = static_cast<size_t>(w) * f.bytes_per_pixel;
  if (static_cast<int>(bytes) == f.pitch) {
    std::memset(frame_at(x, y), byte, bytes * h);
    return;
  }
  uint8_t* row = frame_at(x, y);
  for (int j = 0; j < h; ++j, row += f.pitch) std::memset(row, byte, bytes);
}

void pixman_block(int x, int y, int w, int h, uint32_t value) {
  const GrFrame& f = frame();
  pixman_fill(reinterpret_cast<uint32_t*>(f.data), f.pitch / 4, f.bytes_per_pixel * 8, x, y, w, h, value);
}

void add(std::vector<Case>& cases, const std::string& work, const Shape& s, const std::string& who, double items,
         const char* unit, std::function<bool()> setup, std::function<void()> run,
         std::function<void()> teardown = {}) {
  cases.push_back({"limits|" + work + "|" + std::to_string(s.colors) + "|" + s.name(), who, items, unit,
                   std::move(setup), std::move(run), std::move(teardown)});
}

// Buffers of a given size, made when first needed and kept for the run.
std::vector<uint32_t>& buffer(const std::string& name, size_t words) {
  static std::map<std::pair<std::string, size_t>, std::vector<uint32_t>> buffers;
  auto& b = buffers[{name, words}];
  if (b.size() != words) b.assign(words, 0x01020304u);
  return b;
}

// --- fills -----------------------------------------------------------------------

void fill_cases(std::vector<Case>& cases, const Shape& s) {
  const uint32_t v = fill_value(s);
  const int byte = static_cast<int>(v & 0xFF);
  auto ready = [s] { return in_mode(s); };
  const double whole = s.pixels();
  add(cases, "whole-screen fill", s, "bevel GrFilledBox", whole, "px", ready,
      [s, v] { GrFilledBox(0, 0, s.w - 1, s.h - 1, static_cast<int>(v)); });
  add(cases, "whole-screen fill", s, "limit memset of the frame", whole, "px", ready,
      [s, byte] { memset_block(0, 0, s.w, s.h, byte); });
  add(cases, "whole-screen fill", s, "peer pixman_fill", whole, "px", ready,
      [s, v] { pixman_block(0, 0, s.w, s.h, v); });
  // The small box starts off a word boundary, as boxes placed by a program do.
  add(cases, "100x100 fill", s, "bevel GrFilledBox", 1e4, "px", ready,
      [v] { GrFilledBox(37, 50, 136, 149, static_cast<int>(v)); });
  add(cases, "100x100 fill", s, "limit memset of its rows", 1e4, "px", ready,
      [byte] { memset_block(37, 50, 100, 100, byte); });
  add(cases, "100x100 fill", s, "peer pixman_fill", 1e4, "px", ready, [v] { pixman_block(37, 50, 100, 100, v); });
}

// The portable loops beside this machine's fastest path, on the same whole frame: the
// machines without the faster path (the arm boards) get the portable one.
void portable_fill_cases(std::vector<Case>& cases, const Shape& s) {
  const kit::Paint paint{kit::WriteOp::replace, fill_value(s)};
  auto ready = [s] { return in_mode(s); };
  add(cases, "portable fill", s, "bevel portable loops", s.pixels(), "px", ready,
      [s, paint] { kit::fill_rect(frame(), 0, 0, s.w, s.h, paint, kit::FillPath::portable); });
  add(cases, "portable fill", s, "limit this machine's fastest path", s.pixels(), "px", ready,
      [s, paint] { kit::fill_rect(frame(), 0, 0, s.w, s.h, paint, kit::FillPath::best); });
}

// --- text --------------------------------------------------------------------------

constexpr const char kLine[] = "Count = 15: the quick brown fox jumps ov";
constexpr int kLineX = 8, kLineY = 100;
constexpr int kCols = 80, kRows = 30;

// What the SDL peers draw on: a surface of the mode's depth and size (an 8-bit one
// with a palette of 256 different colours), a software renderer on it where SDL makes
// one, and the outline font.
struct PeerSurface {
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  ~PeerSurface() {
    if (renderer) SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
};

PeerSurface* peer_surface(const Shape& s) {
  static std::map<std::tuple<int, int, int>, std::unique_ptr<PeerSurface>> surfaces;
  auto& p = surfaces[std::make_tuple(s.w, s.h, s.bpp())];
  if (p) return p.get();
  p = std::make_unique<PeerSurface>();
  p->surface = SDL_CreateRGBSurfaceWithFormat(0, s.w, s.h, s.bpp() * 8,
                                              s.bpp() == 1 ? SDL_PIXELFORMAT_INDEX8 : SDL_PIXELFORMAT_RGB555);
  if (p->surface == nullptr) {
    std::fprintf(stderr, "bevel-bench-peers: cannot make an SDL surface: %s\n", SDL_GetError());
    return nullptr;
  }
  if (s.bpp() == 1) {
    SDL_Color colors[256];
    for (int i = 0; i < 256; ++i) colors[i] = {uint8_t(i), uint8_t(255 - i), uint8_t((i * 37) & 0xFF), 255};
    SDL_SetPaletteColors(p->surface->format->palette, colors, 0, 256);
  }
  p->renderer = SDL_CreateSoftwareRenderer(p->surface);  // null for an indexed surface
  return p.get();
}

TTF_Font* ttf_font() {
  static TTF_Font* font = [] {
    if (!TTF_WasInit() && TTF_Init() != 0) {
      std::fprintf(stderr, "bevel-bench-peers: SDL2_ttf does not start: %s\n", TTF_GetError());
      return static_cast<TTF_Font*>(nullptr);
    }
    TTF_Font* f = TTF_OpenFont(BEVEL_BENCH_TTF, 14);
    if (f == nullptr) std::fprintf(stderr, "bevel-bench-peers: %s: %s\n", BEVEL_BENCH_TTF, TTF_GetError());
    return f;
  }();
  return font;
}

void ttf_text(SDL_Surface* target, const char* text, int x, int y) {
  SDL_Surface* line = TTF_RenderText_Solid(ttf_font(), text, SDL_Color{255, 255, 255, 255});
  if (line == nullptr) return;
  SDL_Rect at{x, y, 0, 0};
  SDL_BlitSurface(line, nullptr, target, &at);
  SDL_FreeSurface(line);
}

// Two pages of the region that differ in every cell; each run shows the other one.
struct Pages {
  std::array<std::array<char, kCols * kRows>, 2> page{};
  std::array<char, kCols * kRows> backup{};
  std::array<std::array<char, kCols + 1>, kRows * 2> lines{};  // the pages as C strings, for the peer
  int next = 0;
  TextRegion region{};
  Pages() {
    for (int i = 0; i < kCols * kRows; ++i) {
      page[0][i] = static_cast<char>('A' + i % 26);
      page[1][i] = static_cast<char>('a' + i % 26);
      lines[i / kCols][i % kCols] = page[0][i];
      lines[kRows + i / kCols][i % kCols] = page[1][i];
    }
    region.buffer = page[0].data();
    region.backup = backup.data();
    region.width = kCols;
    region.height = kRows;
    region.lineoffset = kCols;
    region.chrtype = GR_BYTE_TEXT;
  }
};

Pages& pages() {
  static Pages p;
  return p;
}

void text_cases(std::vector<Case>& cases, const Shape& s) {
  const int fg = text_fg(s), bg = text_bg(s);
  auto ready = [s] { return in_mode(s); };
  const int bg_byte = bg & 0xFF;
  add(cases, "40-glyph string", s, "bevel GrTextXY 8x14", 40, "glyph", ready,
      [fg, bg] { GrTextXY(kLineX, kLineY, kLine, fg, bg); });
  add(cases, "40-glyph string", s, "limit memset of its cells' rows", 40, "glyph", ready,
      [bg_byte] { memset_block(kLineX, kLineY, 40 * 8, 14, bg_byte); });
  add(cases, "40-glyph string", s, "peer SDL2_ttf Solid+blit 14px", 40, "glyph",
      [s] { return peer_surface(s) != nullptr && ttf_font() != nullptr; },
      [s] { ttf_text(peer_surface(s)->surface, kLine, kLineX, kLineY); });
  if (s.bpp() == 2) {  // SDL's software renderer draws on direct-colour surfaces only
    add(cases, "40-glyph string", s, "peer SDL2_gfx stringRGBA 8x8", 40, "glyph",
        [s] {
          PeerSurface* p = peer_surface(s);
          if (p == nullptr || p->renderer == nullptr) return false;
          // SDL2_gfx keeps the textures of its glyphs for one renderer: they are made
          // again for this one, outside the timed runs.
          gfxPrimitivesSetFont(nullptr, 8, 8);
          if (stringRGBA(p->renderer, kLineX, kLineY, kLine, 255, 255, 255, 255) != 0) {
            std::fprintf(stderr, "bevel-bench-peers: SDL2_gfx cannot draw: %s\n", SDL_GetError());
            return false;
          }
          return true;
        },
        [s] {
          // The renderer queues its drawing: the flush makes it draw now.
          stringRGBA(peer_surface(s)->renderer, kLineX, kLineY, kLine, 255, 255, 255, 255);
          SDL_RenderFlush(peer_surface(s)->renderer);
        });
  }

  const double cells = kCols * kRows;
  add(cases, "80x30 text region", s, "bevel GrDumpTextRegion", cells, "cell",
      [s, fg, bg] {
        pages().region.fgcolor = fg, pages().region.bgcolor = bg;
        return in_mode(s);
      },
      [] {
        Pages& p = pages();
        p.region.buffer = p.page[p.next].data();
        p.next ^= 1;
        GrDumpTextRegion(&p.region);
      });
  add(cases, "80x30 text region", s, "limit memset of its rows", cells, "cell", ready,
      [bg_byte] { memset_block(0, 0, kCols * 8, kRows * 14, bg_byte); });
  add(cases, "80x30 text region", s, "peer SDL2_ttf Solid+blit 14px, 30 lines", cells, "cell",
      [s] { return peer_surface(s) != nullptr && ttf_font() != nullptr; },
      [s] {
        Pages& p = pages();
        for (int r = 0; r < kRows; ++r) ttf_text(peer_surface(s)->surface, p.lines[p.next * kRows + r].data(), 0, r * 14);
        p.next ^= 1;
      });
}

// The string's 40 cells of 8 x 14, as glyph bits for the painter alone.
const std::array<const uint8_t*, 40>& string_glyphs() {
  static const auto glyphs = [] {
    static std::array<uint8_t, 40 * 14> bits{};
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<uint8_t>(i * 151 + 17);
    std::array<const uint8_t*, 40> g{};
    for (size_t i = 0; i < g.size(); ++i) g[i] = bits.data() + 14 * i;
    return g;
  }();
  return glyphs;
}

// The glyph painter alone (below the text layer) on the string's cells, beside
// memset of the same rows: the painter has to be faster than that for the whole
// string, with the text layer's own steps, to come near it.
void painter_cases(std::vector<Case>& cases, const Shape& s) {
  const int fg = text_fg(s), bg = text_bg(s);
  auto ready = [s] { return in_mode(s); };
  add(cases, "40-glyph string's painting", s, "bevel draw_glyph_run 8x14", 40, "glyph", ready, [fg, bg] {
    kit::draw_glyph_run(frame(), kLineX, kLineY, 8, 14, string_glyphs().data(), 40, fg, bg, kit::screen().pixel_mask);
  });
  add(cases, "40-glyph string's painting", s, "limit memset of its cells' rows", 40, "glyph", ready,
      [bg_byte = bg & 0xFF] { memset_block(kLineX, kLineY, 40 * 8, 14, bg_byte); });
}

// The glyph painter's portable loops beside this machine's fastest path, on the
// string's 40 cells of 8 x 14 (the painting alone, below the text layer).
void portable_text_cases(std::vector<Case>& cases, const Shape& s) {
  const int fg = text_fg(s), bg = text_bg(s);
  auto ready = [s] { return in_mode(s); };
  // The portable loops at this machine's widest vectors, and at 16-byte ones: the
  // width of arm's NEON, whose machines run no other.
  const std::pair<kit::GlyphPath, const char*> paths[] = {
      {kit::GlyphPath::portable, "bevel portable loops"},
      {kit::GlyphPath::portable16, "bevel portable loops, 16-byte vectors"},
      {kit::GlyphPath::best, "limit this machine's fastest path"}};
  for (const auto& [path, who] : paths) {
    add(cases, "portable text", s, who, 40, "glyph", ready, [path, fg, bg] {
          kit::draw_glyph_run(frame(), kLineX, kLineY, 8, 14, string_glyphs().data(), 40, fg, bg,
                              kit::screen().pixel_mask, path);
        });
  }
}

// --- a window redraw -----------------------------------------------------------------

void redraw_cases(std::vector<Case>& cases, const Shape& s) {
  auto ready = [s] {
    if (!in_mode(s)) return false;
    Graphic::MaxX = GrMaxX();
    Graphic::MaxY = GrMaxY();
    Graphic::MaxC = GrNumColors();
    return true;
  };
  static std::unique_ptr<Window> window;
  add(cases, "window redraw", s, "bevel Window::fdraw", s.pixels(), "px",
      [ready, s] {
        if (!ready()) return false;
        // A scheme as a program has one: the screen, the frame, the interior, the
        // title bar and its text each in a colour of its own (in 2 colours, neighbours
        // differ). Without one every part would be colour 0: one fill of the screen.
        const bool two = s.colors == 2;
        Wcp.background = two ? 1 : 3;
        Wcp.window_frame = two ? 0 : 8;
        Wcp.window = two ? 1 : 7;
        Wcp.active_title_bar = two ? 0 : 4;
        Wcp.char_act_title = two ? 1 : 15;
        window = std::make_unique<Window>("Scale");  // laid out for the screen it is made on
        return true;
      },
      [] { window->fdraw(); }, [] { window.reset(); });
  add(cases, "window redraw", s, "limit memset of the frame", s.pixels(), "px", ready,
      [s] { memset_block(0, 0, s.w, s.h, 7); });
}

// --- present ---------------------------------------------------------------------------

// A palette of 256 different colours, and a frame with something in every row.
void paint_frame(const Shape& s) {
  for (int i = 0; i < 256; ++i) GrAllocColor(i, 255 - i, (i * 37) & 0xFF);
  const GrFrame& f = frame();
  for (int y = 0; y < s.h; ++y) {
    for (int x = 0; x < s.w; ++x) {
      const uint32_t v = static_cast<uint32_t>(x / 8 + y / 14 * 7) & (s.colors - 1);
      if (f.bytes_per_pixel == 1) {
        f.data[y * f.pitch + x] = static_cast<uint8_t>(v);
      } else {
        const auto p = static_cast<uint16_t>(v * 37 & 0x7FFF);
        std::memcpy(f.data + y * f.pitch + 2 * x, &p, 2);
      }
    }
  }
}

// The pixel tables of a display: palette cells or RGB555 values to 32-bit pixels.
const uint32_t* pixel_table(const Shape& s) {
  static std::vector<uint32_t> indexed, direct;
  if (s.bpp() == 2) {
    if (direct.empty()) {
      direct.resize(32768);
      // As the drivers make it: each part widened as the kit widens it, in 0x00RRGGBB.
      for (uint32_t v = 0; v < 32768; ++v) {
        const kit::Rgb c = kit::rgb_of_rgb555(v);
        direct[v] = uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
      }
    }
    return direct.data();
  }
  if (indexed.empty()) {
    indexed.resize(256);
    for (uint32_t i = 0; i < 256; ++i) indexed[i] = i << 16 | (255 - i) << 8 | ((i * 37) & 0xFF);
  }
  return indexed.data();
}

// How the display packs the RGB555 pixels of the 32768-colour mode, as the drivers
// find it from their table (null in the other modes).
const kit::Rgb555Layout* rgb555_layout(const Shape& s) {
  static const std::optional<kit::Rgb555Layout> layout = kit::rgb555_layout(pixel_table({1, 1, 32768}));
  return s.bpp() == 2 && layout ? &*layout : nullptr;
}

kit::Driver* presenter = nullptr;

// The limit of a presentation: memcpy of the 32-bit picture a display shows, from a
// picture of the same size (what it would cost if the frame were already in the
// display's format).
void memcpy_picture(const Shape& s) {
  const size_t words = static_cast<size_t>(s.w) * s.h;
  std::memcpy(buffer("to", words).data(), buffer("from", words).data(), words * 4);
}

// SDL's own conversion of the same frame to ARGB8888.
struct ConvertSource {
  SDL_Surface* surface = nullptr;
  SDL_PixelFormat* argb = SDL_AllocFormat(SDL_PIXELFORMAT_ARGB8888);
};

ConvertSource* convert_source(const Shape& s) {
  static std::map<std::tuple<int, int, int>, std::unique_ptr<ConvertSource>> sources;
  auto& c = sources[s.key()];
  if (c) return c.get();
  c = std::make_unique<ConvertSource>();
  PeerSurface* p = peer_surface(s);
  if (p == nullptr || c->argb == nullptr) return nullptr;
  c->surface = p->surface;
  return c.get();
}

void present_cases(std::vector<Case>& cases, const Shape& s) {
  const double px = s.pixels();
  auto limit_ready = [s] {
    memcpy_picture(s);
    return true;
  };
  auto peer_ready = [s] { return convert_source(s) != nullptr; };
  auto peer_run = [s] {
    ConvertSource* c = convert_source(s);
    SDL_FreeSurface(SDL_ConvertSurface(c->surface, c->argb, 0));
  };

  add(cases, "present sdl window surface", s, "bevel sdl driver, every row changed", px, "px",
      [s] {
        presenter = use_sdl_screen(SdlPath::surface, s.w, s.h, s.colors);
        if (presenter == nullptr) return false;
        paint_frame(s);
        presenter->present();
        return true;
      },
      [] {
        // Touching the first pixel of every row makes the driver copy and convert the
        // whole frame: the most a presentation ever does.
        const GrFrame& f = frame();
        for (int y = 0; y < f.height; ++y) f.data[y * f.pitch] ^= 1;
        presenter->present();
      });

  auto console_ready = [s] {
    if (!in_mode(s)) return false;
    paint_frame(s);
    buffer("console", static_cast<size_t>(s.w) * s.h);
    return true;
  };
  add(cases, "present console XRGB8888", s, "bevel console conversion", px, "px", console_ready, [s] {
    const kit::Target t{reinterpret_cast<uint8_t*>(buffer("console", size_t(s.w) * s.h).data()), s.w * 4, s.w, s.h};
    kit::convert_rows(t, frame(), kit::place_frame(s.w, s.h, s.w, s.h),
                      {pixel_table(s), s.bpp(), nullptr, std::min(s.colors, 256), rgb555_layout(s)}, 0, s.h);
  });
  add(cases, "present web RGBA", s, "bevel web conversion", px, "px", console_ready, [s] {
    // The web driver's loop over the changed rows of its copy of the frame.
    uint32_t* picture = buffer("web", size_t(s.w) * s.h).data();
    const GrFrame& f = frame();
    uint32_t table[256];
    if (s.bpp() == 1) std::memcpy(table, pixel_table(s), sizeof table);
    std::unique_ptr<kit::SmallPalette> small;
    if (s.colors <= 16) {
      small = std::make_unique<kit::SmallPalette>();
      kit::make_small_palette(small.get(), table, s.colors);
    }
    std::unique_ptr<kit::IndexedPalette> indexed;
    if (s.colors == 256) {
      indexed = std::make_unique<kit::IndexedPalette>();
      kit::make_indexed_palette(indexed.get(), table);
    }
    for (int y = 0; y < s.h; ++y) {
      uint32_t* out = picture + size_t(y) * s.w;
      const uint8_t* in = f.data + size_t(y) * f.pitch;
      if (small) {
        kit::convert_small_row(out, in, s.w, *small);
      } else if (indexed) {
        kit::convert_indexed_row(out, in, s.w, *indexed);
      } else if (rgb555_layout(s) != nullptr) {
        kit::convert_rgb555_row(out, in, s.w, *rgb555_layout(s));
      } else {
        kit::convert_direct_row(out, in, s.w, pixel_table(s));
      }
    }
  });
  for (const char* work : {"present sdl window surface", "present console XRGB8888", "present web RGBA"}) {
    add(cases, work, s, "limit memcpy of the 32-bit picture", px, "px", limit_ready, [s] { memcpy_picture(s); });
    add(cases, work, s, "peer SDL_ConvertSurface", px, "px", peer_ready, peer_run);
  }
}

// The 16- and 256-colour conversions' portable loops beside x86's byte shuffles, on
// the same frame: what the machines without them get.
void portable_present_cases(std::vector<Case>& cases, const Shape& s) {
  auto ready = [s] {
    if (!in_mode(s)) return false;
    paint_frame(s);
    buffer("portable", size_t(s.w) * s.h);
    return true;
  };
  auto rows = [s](kit::RowPath path) {
    uint32_t* picture = buffer("portable", size_t(s.w) * s.h).data();
    const GrFrame& f = frame();
    if (s.colors == 256) {
      kit::IndexedPalette indexed;
      kit::make_indexed_palette(&indexed, pixel_table(s));
      for (int y = 0; y < s.h; ++y) {
        kit::convert_indexed_row(picture + size_t(y) * s.w, f.data + size_t(y) * f.pitch, s.w, indexed, path);
      }
      return;
    }
    kit::SmallPalette small;
    kit::make_small_palette(&small, pixel_table(s), s.colors);
    for (int y = 0; y < s.h; ++y) {
      kit::convert_small_row(picture + size_t(y) * s.w, f.data + size_t(y) * f.pitch, s.w, small, path);
    }
  };
  add(cases, "portable present", s, "bevel portable loops", s.pixels(), "px", ready,
      [rows] { rows(kit::RowPath::portable); });
  add(cases, "portable present", s, "limit this machine's fastest path", s.pixels(), "px", ready,
      [rows] { rows(kit::RowPath::best); });
}

// --- the film --------------------------------------------------------------------------

// Where the film cases write: a folder of their own, removed at exit.
std::string film_dir() {
  static std::string dir = [] {
    char name[] = "/tmp/bevel-bench-film.XXXXXX";
    const char* made = mkdtemp(name);
    std::string d = made != nullptr ? made : "/tmp";
    std::atexit([] {
      std::remove((film_dir() + "/film.gif").c_str());
      std::remove((film_dir() + "/shot.png").c_str());
      rmdir(film_dir().c_str());
    });
    return d;
  }();
  return dir;
}

void start_film() {
  kit::finish_film();
  setenv("BEVEL_FILM", (film_dir() + "/film.gif").c_str(), 1);
  kit::film_mode_set();
  unsetenv("BEVEL_FILM");  // later mode switches start no film of their own
}

// A button's pressed and released looks: a framed 80 x 24 box and its label.
void draw_button(bool pressed) {
  const int x = 280, y = 228;
  GrFilledBox(x, y, x + 79, y + 23, pressed ? 8 : 7);
  GrBox(x, y, x + 79, y + 23, pressed ? 0 : 15);
  GrTextXY(x + 32, y + 5, "Ok", 0, pressed ? 8 : 7);
}

void film_cases(std::vector<Case>& cases) {
  const Shape s{640, 480, 256};
  auto picture = [s] {
    if (!in_mode(s)) return false;
    paint_frame(s);
    return true;
  };
  // The first frame holds the whole picture: the film started, the frame taken and
  // written (the file ends with it), against a PNG of the same picture.
  add(cases, "film first frame", s, "bevel film, whole first frame", 1, "frame", picture, [] {
    start_film();
    kit::film_frame();
    kit::finish_film();
  });
  add(cases, "film first frame", s, "limit PNG of the same picture", 1, "frame", picture,
      [] { GrSaveScreenPNG((film_dir() + "/shot.png").c_str()); });
  // A button press: each presentation compares the frame with the one filmed and
  // writes the frame before it, whose delay is now known.
  static bool pressed = false;
  add(cases, "film a press", s, "bevel film, a button's change", 1, "frame",
      [picture] {
        if (!picture()) return false;
        start_film();
        kit::film_frame();
        return true;
      },
      [] {
        pressed = !pressed;
        draw_button(pressed);
        kit::film_frame();
      },
      kit::finish_film);
}

}  // namespace

std::vector<Case> limit_cases() {
  std::vector<Case> cases;
  for (auto [w, h] : kSizes) {
    for (int colors : kModeColors) {
      const Shape s{w, h, colors};
      fill_cases(cases, s);
      if (colors == 32768) portable_fill_cases(cases, s);
      if (colors == 16 || colors == 256) portable_present_cases(cases, s);
      text_cases(cases, s);
      painter_cases(cases, s);
      if (colors >= 256) portable_text_cases(cases, s);
      redraw_cases(cases, s);
      present_cases(cases, s);
    }
  }
  film_cases(cases);
  return cases;
}

}  // namespace bevel::bench
