// GrSaveScreenPNG: the frame as a PNG file, indexed with the palette in the palette
// modes and RGB in the 32768-colour mode. The pointer is not in the frame, so it is
// not in the picture.
#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/whole_file.h"
#include "kit/core/quoted.h"
#include "kit/core/screen.h"

namespace bevel::kit {
namespace {

struct PngJob {
  const GrFrame* frame;
  const Rgb* palette;
  int colors;
  std::vector<png_bytep>* rows;
  char message[256];
};

void on_png_error(png_structp png, png_const_charp msg) {
  auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
  // libpng's own words for a failed fwrite say less than errno does.
  const int why = errno;
  if (std::strcmp(msg, "Write Error") == 0 && why != 0) msg = std::strerror(why);
  std::snprintf(job->message, sizeof job->message, "%s", msg);
  png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// Only plain data lives in this frame: libpng leaves it by longjmp on an error.
bool write_png(std::FILE* file, PngJob* job) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, job, on_png_error, on_png_warning);
  if (png == nullptr) {
    std::snprintf(job->message, sizeof job->message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  // Screens are runs of flat colour: run-length matching finds nearly all that the
  // full search does, at a fraction of its time, and a small window and hash table
  // keep zlib's state at a fraction of its default quarter megabyte.
  png_set_compression_strategy(png, Z_RLE);
  png_set_compression_window_bits(png, 9);
  png_set_compression_mem_level(png, 2);
  const GrFrame& f = *job->frame;
  if (job->colors == 32768) {
    png_set_IHDR(png, info, static_cast<png_uint_32>(f.width), static_cast<png_uint_32>(f.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  } else {
    png_color colors[256];
    for (int i = 0; i < job->colors; ++i) colors[i] = {job->palette[i].r, job->palette[i].g, job->palette[i].b};
    png_set_IHDR(png, info, static_cast<png_uint_32>(f.width), static_cast<png_uint_32>(f.height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colors, job->colors);
  }
  png_set_rows(png, info, job->rows->data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace
}  // namespace bevel::kit

using namespace bevel::kit;

bool GrSaveScreenPNG(const char* path) {
  const Screen& s = screen();
  const char* name = path != nullptr ? path : "(null)";
  auto fail = [&](const std::string& why) {
    std::fprintf(stderr, "bevel: cannot save the screen to %s: %s\n", escaped(name).c_str(), why.c_str());
    return false;
  };
  if (path == nullptr || *path == '\0') return fail("no file name");
  if (!s.graphics) return fail("the display is in text mode");

  const GrFrame& f = s.frame;
  std::vector<uint8_t> rgb;
  std::vector<png_bytep> rows(static_cast<size_t>(f.height));
  if (s.colors == 32768) {
    rgb.resize(static_cast<size_t>(f.width) * f.height * 3);
    for (int y = 0; y < f.height; ++y) {
      const uint8_t* src = f.data + static_cast<size_t>(y) * f.pitch;
      uint8_t* dst = rgb.data() + static_cast<size_t>(y) * f.width * 3;
      for (int x = 0; x < f.width; ++x) {
        uint16_t v;
        std::memcpy(&v, src + 2 * x, 2);
        const Rgb c = rgb_of_rgb555(v);
        dst[3 * x] = c.r, dst[3 * x + 1] = c.g, dst[3 * x + 2] = c.b;
      }
      rows[y] = dst;
    }
  } else {
    for (int y = 0; y < f.height; ++y) rows[y] = f.data + static_cast<size_t>(y) * f.pitch;
  }

  // Written whole to a file of its own, then renamed: the name shows a complete
  // picture or what it held before, never half of one.
  bevel::files::WholeFile file;
  std::string error;
  if (!file.open(path, &error)) return fail(error);
  PngJob job{&f, s.palette.rgb.data(), s.colors, &rows, {}};
  errno = 0;
  if (!write_png(file.file(), &job)) return fail(job.message);
  if (!file.commit(&error)) return fail(error);
  return true;
}
