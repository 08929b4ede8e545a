// A 40-character line of text, redrawn as a program redraws a status line: bevel's
// usual-case string (default 8 x 14 font, replace colours, opaque background) and
// its glyph painter alone, against SDL2_gfx's 8 x 8 string, SDL2_ttf rendering and
// blitting a 14-pixel monospaced line every frame, and memset of the line's pixels.
#include <SDL.h>
#include <SDL2_gfxPrimitives.h>
#include <SDL_ttf.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "bench/peers/cases.h"
#include "bench/peers/frames.h"
#include "bevel/detail/kit.h"
#include "bevel/detail/text.h"

namespace bevel::bench {
namespace {

constexpr const char kLine[] = "Count = 15: the quick brown fox jumps ov";
constexpr int kGlyphs = static_cast<int>(std::string_view(kLine).size());
static_assert(kGlyphs == 40);
constexpr int kX = 8, kY = 100;
constexpr int kFg = 15, kBg = 1;

// The glyphs of the line in the default font, looked up once: the painter case
// measures painting alone.
std::array<const uint8_t*, kGlyphs> line_glyphs{};
const Font* glyph_font = nullptr;

bool painter_ready() {
  if (!use_memory_screen(6)) return false;
  glyph_font = _GrGetDefaultFont();
  for (int i = 0; i < kGlyphs; ++i) {
    auto code = static_cast<unsigned char>(kLine[i]);
    line_glyphs[i] = glyph_font->bitmap + (code - glyph_font->firstchar) * glyph_font->glyphsize;
  }
  return true;
}

void paint_line() {
  const int w = glyph_font->width, h = glyph_font->height;
  for (int i = 0; i < kGlyphs; ++i) _GrDrawChar(kX + i * w, kY, w, h, line_glyphs[i], kFg, kBg);
}

PlainFrame& memset_frame() {
  static PlainFrame frame(1);
  return frame;
}

void memset_line() {
  PlainFrame& f = memset_frame();
  for (int j = 0; j < 14; ++j) std::memset(f.at(kX, kY + j, 1), kBg, kGlyphs * 8);
}

// What the SDL peers draw on, made once: 32-bit and 8-bit surfaces, a software
// renderer on the 32-bit one (SDL2_gfx draws through a renderer), the TTF font.
struct SdlTargets {
  SDL_Surface* argb = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Surface* indexed = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 8, SDL_PIXELFORMAT_INDEX8);
  SDL_Renderer* renderer = argb ? SDL_CreateSoftwareRenderer(argb) : nullptr;
  TTF_Font* font = nullptr;
  ~SdlTargets() {
    if (font) TTF_CloseFont(font);
    if (TTF_WasInit()) TTF_Quit();
    if (renderer) SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(indexed);
    SDL_FreeSurface(argb);
  }
};

SdlTargets& targets() {
  static SdlTargets t;
  return t;
}

bool gfx_ready() {
  if (targets().renderer == nullptr) {
    std::fprintf(stderr, "bevel-bench-peers: cannot make an SDL software renderer: %s\n", SDL_GetError());
    return false;
  }
  return true;
}

bool ttf_ready() {
  SdlTargets& t = targets();
  if (t.argb == nullptr || t.indexed == nullptr) {
    std::fprintf(stderr, "bevel-bench-peers: cannot make an SDL surface: %s\n", SDL_GetError());
    return false;
  }
  if (t.font != nullptr) return true;
  // An 8-bit screen's palette holds 256 different colours, which SDL searches for
  // the nearest match of each colour of every new line surface.
  SDL_Color colors[256];
  for (int i = 0; i < 256; ++i) colors[i] = {uint8_t(i), uint8_t(255 - i), uint8_t((i * 37) & 0xFF), 255};
  SDL_SetPaletteColors(t.indexed->format->palette, colors, 0, 256);
  if (!TTF_WasInit() && TTF_Init() != 0) {
    std::fprintf(stderr, "bevel-bench-peers: SDL2_ttf does not start: %s\n", TTF_GetError());
    return false;
  }
  t.font = TTF_OpenFont(BEVEL_BENCH_TTF, 14);
  if (t.font == nullptr) {
    std::fprintf(stderr, "bevel-bench-peers: %s: cannot open the font: %s\n", BEVEL_BENCH_TTF, TTF_GetError());
    return false;
  }
  return true;
}

void gfx_line() { stringRGBA(targets().renderer, kX, kY, kLine, 255, 255, 255, 255); }

void ttf_line(SDL_Surface* target) {
  SDL_Surface* line = TTF_RenderText_Solid(targets().font, kLine, SDL_Color{255, 255, 255, 255});
  if (line == nullptr) return;
  SDL_Rect at{kX, kY, 0, 0};
  SDL_BlitSurface(line, nullptr, target, &at);
  SDL_FreeSurface(line);
}

}  // namespace

std::vector<Case> string_cases() {
  const std::string group = "string 40 glyphs";
  const double n = kGlyphs;
  return {
      {group, "bevel GrTextXY 8x14", n, "glyph", [] { return use_memory_screen(6); },
       [] { GrTextXY(kX, kY, kLine, kFg, kBg); }},
      {group, "bevel _GrDrawChar 8x14 x40", n, "glyph", painter_ready, paint_line},
      {group, "memset of the line", n, "glyph", [] { memset_frame(); return true; }, memset_line},
      {group, "SDL2_gfx stringRGBA 8x8 32-bit", n, "glyph", gfx_ready, gfx_line},
      {group, "SDL2_ttf Solid+blit 14px 32-bit", n, "glyph", ttf_ready, [] { ttf_line(targets().argb); }},
      {group, "SDL2_ttf Solid+blit 14px 8-bit", n, "glyph", ttf_ready, [] { ttf_line(targets().indexed); }},
  };
}

}  // namespace bevel::bench
