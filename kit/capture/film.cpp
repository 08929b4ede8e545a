// The film of a run (BEVEL_FILM): an animated GIF with one frame for every
// presentation that changed the picture, each shown for the time until the next one.
//
// A frame stores only the rectangle of pixels that changed since the frame before,
// with the palette of that moment as its own colour table; a palette change stores the
// whole picture, since the pixels around the rectangle keep the colours they were
// shown in. The 2-, 16- and 256-colour modes map onto GIF's colour tables one to one;
// the 32768-colour mode is refused (a GIF frame holds at most 256 colours). Time is
// the kit's input clock: a display's real ticks, a script's made-up ones, so a replay
// is filmed with the delays of its script.
//
// The film is written to a temporary file a frame at a time and renamed over the
// target only when it is whole, at the end of the run or at a signal that ends it
// (common/whole_file.h): the name shows a complete film or what it held before, never
// a cut one that a viewer would take for a shorter film. A write that fails (a full
// disk, a file-size limit) is reported once; the film is then dropped, the old file
// kept, and the run's status says so. A character device (/dev/null) is written in
// place.
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kit/input/input.h"
#include "common/whole_file.h"
#include "kit/core/quoted.h"
#include "kit/core/screen.h"

namespace bevel::kit {
namespace {

// How long the last picture stays before a viewer starts the film again.
constexpr int kLastFrameMs = 3000;
constexpr int kMaxDelayCs = 65535;

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

struct Frame {
  Rect rect;
  std::vector<GifByteType> pixels;  // rect.w x rect.h
  std::array<Rgb, 256> palette{};
  int32_t time = 0;
};

struct Film {
  std::string path;
  files::WholeFile file;
  bool failed = false;  // a write failed: the film is not kept
  GifFileType* gif = nullptr;
  std::vector<GifByteType> out;  // what giflib has encoded and the file not yet received
  int width = 0, height = 0, colors = 0;
  std::vector<uint8_t> shown;  // the picture as the film shows it so far
  std::array<Rgb, 256> shown_palette{};
  bool have_pending = false;
  Frame pending;  // the latest frame, written when its delay is known
  int frames = 0;
};

// Made at the first graphics mode and kept to the end of the process.
Film* film = nullptr;

int gif_output(GifFileType* gif, const GifByteType* bytes, int n) {
  auto* f = static_cast<Film*>(gif->UserData);
  f->out.insert(f->out.end(), bytes, bytes + n);
  return n;
}

void report_failure(const std::string& why) {
  std::fprintf(stderr, "bevel: BEVEL_FILM=%s: cannot write: %s; the film is not saved\n", kit::quoted(film->path).c_str(),
               why.c_str());
  std::fflush(stderr);
  film->failed = true;
  note_output_failed();
  screen().filming = false;  // no more frames are taken for it
}

// Hands what giflib has encoded to the file. After a write error the file takes
// nothing more.
void flush_out() {
  if (!film->out.empty() && !film->failed && !film->file.write(film->out.data(), film->out.size()))
    report_failure(std::strerror(film->file.error_number()));
  film->out.clear();
}

std::string mode_text(int width, int height, int colors) {
  return std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(colors);
}

// Why the current mode cannot go on the film, or empty.
std::string unfilmable(const Screen& s) {
  if (s.colors == 32768)
    return "cannot film the 32768-colour mode: a GIF frame holds at most 256 colours (use a 2-, 16- or 256-colour mode)";
  if (s.frame.width > 65535 || s.frame.height > 65535) return "a GIF picture is at most 65535 pixels a side";
  return {};
}

void put_loop_forever(GifFileType* gif) {
  static const GifByteType kApplication[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  static const GifByteType kLoop[] = {1, 0, 0};
  EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
  EGifPutExtensionBlock(gif, sizeof kApplication, kApplication);
  EGifPutExtensionBlock(gif, sizeof kLoop, kLoop);
  EGifPutExtensionTrailer(gif);
}

}  // namespace

std::string film_refusal(const std::string& path) {
  if (std::string why = unfilmable(screen()); !why.empty()) return why;
  files::Target target;
  std::string error;
  return files::resolve_output(path, true, false, &target, &error) ? std::string() : error;
}

namespace {

bool start(const std::string& path, std::string* error) {
  auto* f = new Film;
  f->path = path;
  const Screen& s = screen();
  if (std::string why = unfilmable(s); !why.empty()) {
    *error = why;
    delete f;
    return false;
  }
  if (!f->file.open(path, error, files::WholeFile::Devices::written_in_place)) {
    delete f;
    return false;
  }
  int status = 0;
  f->gif = EGifOpen(f, gif_output, &status);
  if (f->gif == nullptr) {
    *error = GifErrorString(status);
    delete f;
    return false;
  }
  f->width = s.frame.width, f->height = s.frame.height, f->colors = s.colors;
  f->shown.assign(static_cast<size_t>(f->width) * f->height, 0);
  EGifSetGifVersion(f->gif, true);
  EGifPutScreenDesc(f->gif, f->width, f->height, 8, 0, nullptr);
  put_loop_forever(f->gif);
  film = f;
  flush_out();
  return true;
}

// The bounding box of the pixels that differ from what the film shows; empty (w 0)
// when none do.
Rect changed_rect(const GrFrame& frame) {
  Rect r;
  int left = film->width, right = -1, top = -1, bottom = -1;
  for (int y = 0; y < film->height; ++y) {
    const uint8_t* now = frame.data + static_cast<size_t>(y) * frame.pitch;
    const uint8_t* was = film->shown.data() + static_cast<size_t>(y) * film->width;
    if (std::memcmp(now, was, static_cast<size_t>(film->width)) == 0) continue;
    if (top < 0) top = y;
    bottom = y;
    int x0 = 0, x1 = film->width - 1;
    while (now[x0] == was[x0]) ++x0;
    while (now[x1] == was[x1]) --x1;
    left = std::min(left, x0);
    right = std::max(right, x1);
  }
  if (top < 0) return r;
  return Rect{left, top, right - left + 1, bottom - top + 1};
}

int delay_cs(int32_t from, int32_t to) {
  // The input clock's 32-bit field may wrap; the difference stays right across it.
  const int64_t ms = static_cast<int32_t>(static_cast<uint32_t>(to) - static_cast<uint32_t>(from));
  return static_cast<int>(std::clamp<int64_t>((std::max<int64_t>(ms, 0) + 5) / 10, 0, kMaxDelayCs));
}

void write_frame(const Frame& f, int delay) {
  GifFileType* gif = film->gif;
  GraphicsControlBlock gcb{};
  gcb.DisposalMode = DISPOSE_DO_NOT;
  gcb.UserInputFlag = false;
  gcb.DelayTime = delay;
  gcb.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType ext[4];
  const size_t ext_size = EGifGCBToExtension(&gcb, ext);
  EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(ext_size), ext);

  // The colour table reaches the highest index the rectangle uses: index i is palette
  // cell i, and a small table keeps a small change small.
  const GifByteType highest = *std::max_element(f.pixels.begin(), f.pixels.end());
  int bits = 1;
  while ((1 << bits) <= highest) ++bits;
  const int entries = 1 << bits;
  std::vector<GifColorType> colors(static_cast<size_t>(entries));
  for (int i = 0; i < entries && i < film->colors; ++i) colors[i] = {f.palette[i].r, f.palette[i].g, f.palette[i].b};
  ColorMapObject* map = GifMakeMapObject(entries, colors.data());
  EGifPutImageDesc(gif, f.rect.x, f.rect.y, f.rect.w, f.rect.h, false, map);
  GifFreeMapObject(map);
  // giflib masks the pixels of a line in place: it gets a copy.
  std::vector<GifByteType> line(static_cast<size_t>(f.rect.w));
  for (int y = 0; y < f.rect.h; ++y) {
    std::memcpy(line.data(), f.pixels.data() + static_cast<size_t>(y) * f.rect.w, line.size());
    EGifPutLine(gif, line.data(), f.rect.w);
  }
  ++film->frames;
  flush_out();
}

// Ends the film: the last frame and the trailer, and the whole film under its name
// (unless a write has failed: then the old file stays).
void close_film() {
  if (film->have_pending) write_frame(film->pending, kLastFrameMs / 10);
  film->have_pending = false;
  int status = 0;
  EGifCloseFile(film->gif, &status);
  film->gif = nullptr;
  flush_out();
  std::string error;
  if (film->failed) {
    film->file.discard();
  } else if (!film->file.commit(&error)) {
    report_failure(error);
  }
  screen().filming = false;
}

}  // namespace

void film_mode_set() {
  Screen& s = screen();
  if (film == nullptr) {
    const std::string path = film_setting();
    if (path.empty()) return;
    std::string error;
    if (!start(path, &error)) fatal(1, "bevel: BEVEL_FILM=" + kit::quoted(path) + ": cannot film the run: " + error);
    s.filming = true;
    return;
  }
  if (!s.filming) return;
  std::string why = unfilmable(s);
  if (why.empty() && (s.frame.width != film->width || s.frame.height != film->height || s.colors != film->colors))
    why = "a GIF keeps one size and colour count";
  if (why.empty()) return;
  std::fprintf(stderr, "bevel: BEVEL_FILM=%s: the film ends at the switch to %s: %s\n", kit::quoted(film->path).c_str(),
               mode_text(s.frame.width, s.frame.height, s.colors).c_str(), why.c_str());
  close_film();
}

void film_frame() {
  const Screen& s = screen();
  if (film == nullptr || film->gif == nullptr || !s.graphics || s.frame.width != film->width ||
      s.frame.height != film->height || s.colors != film->colors)
    return;
  const bool palette_changed =
      std::memcmp(s.palette.rgb.data(), film->shown_palette.data(), sizeof(Rgb) * static_cast<size_t>(film->colors)) != 0;
  Rect r = palette_changed || film->frames + film->have_pending == 0 ? Rect{0, 0, film->width, film->height}
                                                                      : changed_rect(s.frame);
  if (r.w == 0) return;
  const int32_t now = input().time;
  if (film->have_pending) write_frame(film->pending, delay_cs(film->pending.time, now));

  Frame& f = film->pending;
  f.rect = r;
  f.time = now;
  f.palette = s.palette.rgb;
  f.pixels.resize(static_cast<size_t>(r.w) * r.h);
  for (int y = 0; y < r.h; ++y) {
    const uint8_t* src = s.frame.data + static_cast<size_t>(r.y + y) * s.frame.pitch + r.x;
    std::memcpy(f.pixels.data() + static_cast<size_t>(y) * r.w, src, static_cast<size_t>(r.w));
    std::memcpy(film->shown.data() + static_cast<size_t>(r.y + y) * film->width + r.x, src, static_cast<size_t>(r.w));
  }
  film->shown_palette = s.palette.rgb;
  film->have_pending = true;
}

void finish_film() {
  if (film == nullptr) return;
  if (film->gif != nullptr) close_film();
  delete film;
  film = nullptr;
}

}  // namespace bevel::kit
