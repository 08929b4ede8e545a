// Compares a program's saved picture with its golden picture, pixel for pixel and
// colour for colour (indexed pictures by the colours their cells show):
//   bevel_test_pngcompare PICTURE GOLDEN OUT_DIR NAME
// Status 0 when they are the same. Otherwise one line that says where they first
// differ and how many pixels do, the picture copied to OUT_DIR/NAME_err.png and a
// diff picture in OUT_DIR/NAME_diff.png: differing pixels red, the others the
// golden picture's, faded. A missing golden picture is a failure too, never a
// pass: golden pictures are made only by docs/screenshots/regenerate.
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Rgb24 {
  int width = 0, height = 0;
  std::vector<png_byte> bytes;  // three a pixel, row by row
};

bool read_rgb(const fs::path& path, Rgb24& out, std::string& why) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    why = image.message;
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.bytes.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.bytes.data(), 0, nullptr)) {
    why = image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

bool write_rgb(const fs::path& path, const Rgb24& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, picture.bytes.data(), 0, nullptr) != 0;
}

std::string rgb_text(const png_byte* p) {
  return "rgb(" + std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + ")";
}

int fail(const std::string& name, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", name.c_str(), what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s PICTURE GOLDEN OUT_DIR NAME\n", argv[0]);
    return 2;
  }
  const fs::path picture_path = argv[1], golden_path = argv[2], out_dir = argv[3];
  const std::string name = argv[4];
  const fs::path err_path = out_dir / (name + "_err.png"), diff_path = out_dir / (name + "_diff.png");
  std::error_code ignored;
  fs::remove(err_path, ignored);
  fs::remove(diff_path, ignored);

  std::string why;
  Rgb24 picture, golden;
  if (!read_rgb(picture_path, picture, why))
    return fail(name, "cannot read the picture " + picture_path.string() + ": " + why);
  const auto keep_picture = [&] {
    fs::copy_file(picture_path, err_path, fs::copy_options::overwrite_existing, ignored);
  };
  if (!fs::exists(golden_path)) {
    keep_picture();
    return fail(name, "no golden picture " + golden_path.string() +
                          " (docs/screenshots/regenerate makes it); the picture is in " + err_path.string());
  }
  if (!read_rgb(golden_path, golden, why))
    return fail(name, "cannot read the golden picture " + golden_path.string() + ": " + why);
  if (picture.width != golden.width || picture.height != golden.height) {
    keep_picture();
    return fail(name, "the picture is " + std::to_string(picture.width) + "x" + std::to_string(picture.height) +
                          ", the golden one " + std::to_string(golden.width) + "x" + std::to_string(golden.height) +
                          "; the picture is in " + err_path.string());
  }

  Rgb24 diff{golden.width, golden.height, std::vector<png_byte>(golden.bytes.size())};
  long differing = 0;
  std::string first;
  for (size_t i = 0; i < golden.bytes.size(); i += 3) {
    const png_byte* got = &picture.bytes[i];
    const png_byte* want = &golden.bytes[i];
    const bool same = got[0] == want[0] && got[1] == want[1] && got[2] == want[2];
    for (int c = 0; c < 3; ++c)
      diff.bytes[i + c] = same ? static_cast<png_byte>(160 + want[c] / 3) : static_cast<png_byte>(c == 0 ? 255 : 0);
    if (same) continue;
    if (differing++ == 0) {
      const long pixel = static_cast<long>(i / 3);
      first = "(" + std::to_string(pixel % golden.width) + ", " + std::to_string(pixel / golden.width) + ") is " +
              rgb_text(got) + ", not " + rgb_text(want);
    }
  }
  if (differing == 0) return 0;
  keep_picture();
  const bool diff_written = write_rgb(diff_path, diff);
  return fail(name, std::to_string(differing) + " pixels differ from " + golden_path.string() + ", the first at " +
                        first + "; see " + err_path.string() +
                        (diff_written ? " and " + diff_path.string() : std::string(" (no diff picture written)")));
}
