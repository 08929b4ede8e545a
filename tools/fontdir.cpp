// bevel-fontdir: writes a font directory from the header blocks of .fnt files.
#include <cstdio>
#include <string>
#include <vector>

#include "bevel/detail/text.h"
#include "tools/fntfile.h"
#include "tools/safefile.h"
#include "tools/toolmain.h"

namespace {

constexpr const char* kUsage =
    "usage: bevel-fontdir -o fonts.dir FONT.fnt...   (-o FILE, --output=FILE)\n"
    "  writes the font directory from the header blocks of the fonts, in the order\n"
    "  given (among equally good fits the search takes the first listed)\n";

std::string base_name(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The search loads an entry by its name through the name rule: ".fnt" is added
// when the name has no ".". A name that resolves to another file would make the
// entry a dead end, found by every search and never loaded.
std::string file_for_name(const std::string& name) {
  return name.find('.') == std::string::npos ? name + ".fnt" : name;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

const option kOptions[] = {
    {"output", required_argument, nullptr, 'o'},
    {"help", no_argument, nullptr, fnt::kHelp},
    {nullptr, 0, nullptr, 0},
};

int run(int argc, char** argv) {
  std::string output;
  std::vector<std::string> inputs;
  auto take = [&](int option, const char* value) -> std::string {
    if (option != 'o') return {};
    if (value == nullptr) return "-o needs the output file";
    output = std::string(value);
    return {};
  };
  bool help = false;
  if (std::string why = fnt::read_options(argc, argv, "o:", kOptions, take, &inputs, &help); !why.empty()) {
    std::fprintf(stderr, "bevel-fontdir: %s\n%s", why.c_str(), kUsage);
    return 2;
  }
  if (help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (output.empty() || inputs.empty()) {
    std::fprintf(stderr, "bevel-fontdir: expected -o OUTPUT and at least one font\n%s", kUsage);
    return 2;
  }
  fnt::OutputFile out;
  std::string error;
  // The output is checked before any font is read.
  if (!out.open(output, error, inputs)) {
    std::fprintf(stderr, "bevel-fontdir: %s\n", error.c_str());
    return 1;
  }
  std::vector<uint8_t> dir;
  put32(dir, GR_FONTDIR_MAGIC);
  put32(dir, static_cast<uint32_t>(inputs.size()));
  for (const std::string& path : inputs) {
    fnt::FontData font;
    if (!fnt::load(path, font, error)) {
      std::fprintf(stderr, "bevel-fontdir: %s\n", error.c_str());
      return 1;
    }
    if (file_for_name(font.name) != base_name(path)) {
      std::fprintf(stderr, "bevel-fontdir: %s: the font's name \"%s\" would load %s, not this file\n", path.c_str(),
                   font.name.c_str(), file_for_name(font.name).c_str());
      return 1;
    }
    auto header = fnt::header_block(font);
    dir.insert(dir.end(), header.begin(), header.end());
  }
  // A failed write is reported by commit().
  out.write(dir.data(), dir.size());
  if (!out.commit(error)) {
    std::fprintf(stderr, "bevel-fontdir: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  return fnt::tool_main("bevel-fontdir", [&] { return run(argc, argv); });
}
