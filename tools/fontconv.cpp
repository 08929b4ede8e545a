// bevel-fontconv: converts a font that FreeType reads into one .fnt file.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/fntfile.h"
#include "tools/ftconvert.h"

namespace {

constexpr const char* kUsage =
    "usage: bevel-fontconv --family FAMILY [--name NAME] [--size PIXELS]\n"
    "                      [--fixed | --proportional] [--latin1 | --range A-B]\n"
    "                      [--threshold LEVEL] INPUT OUTPUT.fnt\n"
    "  --family FAMILY   family name matched by the best-font search (at most 15 characters)\n"
    "  --name NAME       file name stored in the directory entry (default: OUTPUT without .fnt)\n"
    "  --size PIXELS     outline fonts: pixels per em; bitmap fonts: the strike's height\n"
    "  --fixed           insist on fixed width (fails for a font that is not monospaced)\n"
    "  --proportional    write a proportional font even when every advance is equal\n"
    "  --latin1          codes 0-255 (default 32-126)\n"
    "  --range A-B       codes A to B (0-65535)\n"
    "  --threshold LEVEL render grey and keep pixels of at least LEVEL (1-255);\n"
    "                    default: FreeType's monochrome rendering\n";

struct Arguments {
  fnt::ConvertOptions convert;
  std::string output;
  std::string name;
  std::string family;
};

bool parse_int(const std::string& text, int low, int high, int& value) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  value = std::atoi(text.c_str());
  return value >= low && value <= high;
}

bool parse_range(const std::string& text, int& first, int& last) {
  auto dash = text.find('-');
  return dash != std::string::npos && parse_int(text.substr(0, dash), 0, 0xFFFF, first) &&
         parse_int(text.substr(dash + 1), 0, 0xFFFF, last) && first <= last;
}

std::string stem(const std::string& path) {
  auto slash = path.find_last_of('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.size() > 4 && base.compare(base.size() - 4, 4, ".fnt") == 0) base.resize(base.size() - 4);
  return base;
}

// Returns an empty string on success, else the complaint.
std::string parse(int argc, char** argv, Arguments& args) {
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--family") {
      if (!value(args.family)) return "--family needs a value";
    } else if (a == "--name") {
      if (!value(args.name)) return "--name needs a value";
    } else if (a == "--size") {
      if (!value(v) || !parse_int(v, 1, 2048, args.convert.size)) return "--size needs a pixel size 1-2048";
    } else if (a == "--threshold") {
      if (!value(v) || !parse_int(v, 1, 255, args.convert.threshold)) return "--threshold needs a level 1-255";
    } else if (a == "--fixed") {
      args.convert.spacing = fnt::Spacing::Fixed;
    } else if (a == "--proportional") {
      args.convert.spacing = fnt::Spacing::Proportional;
    } else if (a == "--latin1") {
      args.convert.firstchar = 0;
      args.convert.lastchar = 255;
    } else if (a == "--range") {
      if (!value(v) || !parse_range(v, args.convert.firstchar, args.convert.lastchar))
        return "--range needs A-B with 0 <= A <= B <= 65535";
    } else if (a.size() > 1 && a[0] == '-') {
      return "unknown option " + a;
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2) return "expected an input font and an output file";
  if (args.family.empty()) return "--family is required";
  args.convert.input = files[0];
  args.output = files[1];
  if (args.name.empty()) args.name = stem(args.output);
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  if (argc == 2 && std::string(argv[1]) == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (std::string why = parse(argc, argv, args); !why.empty()) {
    std::fprintf(stderr, "bevel-fontconv: %s\n%s", why.c_str(), kUsage);
    return 2;
  }
  fnt::FontData font;
  font.name = args.name;
  font.family = args.family;
  std::string error;
  // A bad name is reported before the cost of rendering.
  if (std::string why = fnt::check_names(font.name, font.family); !why.empty()) {
    std::fprintf(stderr, "bevel-fontconv: %s: %s\n", args.output.c_str(), why.c_str());
    return 1;
  }
  if (!fnt::convert(args.convert, font, error) || !fnt::save(args.output, font, error)) {
    std::fprintf(stderr, "bevel-fontconv: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
