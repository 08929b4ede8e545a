// Filled boxes: bevel's GrFilledBox against memset, pixman_fill and SDL_FillRect
// writing the same pixels of a 640 x 480 frame.
#include <SDL.h>
#include <pixman.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "bench/peers/cases.h"
#include "bench/peers/frames.h"
#include "bevel/kit.h"

namespace bevel::bench {
namespace {

struct Area {
  const char* name;
  int x, y, w, h;
};

// The small box starts off a word boundary, as boxes placed by a program do.
constexpr Area kAreas[] = {{"100x100", 37, 50, 100, 100}, {"640x480", 0, 0, kWidth, kHeight}};

struct Depth {
  int bytes;      // bytes a pixel
  int mode;       // the kit's mode of that depth
  uint32_t value; // the colour: bytes that differ, so no byte-wide shortcut applies
  const char* name;
};

constexpr Depth kDepths[] = {{1, 6, 0x5A, "8-bit"}, {2, 9, 0x2A5F, "16-bit"}};

// The peers' frames, made when first needed and kept for the run.
struct PeerFrames {
  PlainFrame plain[2] = {PlainFrame(1), PlainFrame(2)};
  SDL_Surface* surface[2] = {
      SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 8, SDL_PIXELFORMAT_INDEX8),
      SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 16, SDL_PIXELFORMAT_RGB555)};
  ~PeerFrames() {
    for (SDL_Surface* s : surface) SDL_FreeSurface(s);
  }
};

PeerFrames& peer_frames() {
  static PeerFrames frames;
  return frames;
}

bool peers_ready() {
  for (SDL_Surface* s : peer_frames().surface) {
    if (s == nullptr) {
      std::fprintf(stderr, "bevel-bench-peers: cannot make an SDL surface: %s\n", SDL_GetError());
      return false;
    }
  }
  return true;
}

void memset_box(const Depth& d, const Area& a) {
  PlainFrame& f = peer_frames().plain[d.bytes - 1];
  const size_t bytes = static_cast<size_t>(a.w) * d.bytes;
  if (bytes == static_cast<size_t>(f.pitch)) {
    std::memset(f.at(a.x, a.y, d.bytes), static_cast<int>(d.value & 0xFF), bytes * a.h);
    return;
  }
  for (int j = 0; j < a.h; ++j) std::memset(f.at(a.x, a.y + j, d.bytes), static_cast<int>(d.value & 0xFF), bytes);
}

void pixman_box(const Depth& d, const Area& a) {
  PlainFrame& f = peer_frames().plain[d.bytes - 1];
  pixman_fill(reinterpret_cast<uint32_t*>(f.data()), f.pitch / 4, d.bytes * 8, a.x, a.y, a.w, a.h, d.value);
}

void sdl_box(const Depth& d, const Area& a) {
  SDL_Rect r{a.x, a.y, a.w, a.h};
  SDL_FillRect(peer_frames().surface[d.bytes - 1], &r, d.value);
}

}  // namespace

std::vector<Case> fill_cases() {
  std::vector<Case> cases;
  for (const Depth& d : kDepths) {
    for (const Area& a : kAreas) {
      for (int op : {GrWRITE, GrXOR}) {
        const std::string group = std::string("fill ") + d.name + " " + a.name + (op == GrXOR ? " xor" : " replace");
        const double pixels = double(a.w) * a.h;
        const int color = static_cast<int>(d.value) | op;
        cases.push_back({group, "bevel GrFilledBox", pixels, "px", [d] { return use_memory_screen(d.mode); },
                         [a, color] { GrFilledBox(a.x, a.y, a.x + a.w - 1, a.y + a.h - 1, color); }});
        // No peer has a bitwise exclusive-or fill: the xor fill is held to the
        // peers' replacing fills, the bar a wide read-modify-write loop must reach.
        const std::string how = op == GrXOR ? " (replace)" : "";
        cases.push_back({group, "memset" + how, pixels, "px", peers_ready, [d, a] { memset_box(d, a); }});
        cases.push_back({group, "pixman_fill" + how, pixels, "px", peers_ready, [d, a] { pixman_box(d, a); }});
        cases.push_back({group, "SDL_FillRect" + how, pixels, "px", peers_ready, [d, a] { sdl_box(d, a); }});
      }
    }
  }
  return cases;
}

}  // namespace bevel::bench
