// bevel-fontconv: converts a font that FreeType reads into one .fnt file.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/fntfile.h"
#include "tools/ftconvert.h"
#include "tools/safefile.h"
#include "tools/toolmain.h"

namespace {

constexpr const char* kUsage =
    "usage: bevel-fontconv --family FAMILY [--name NAME] [--size PIXELS]\n"
    "                      [--fixed | --proportional] [--latin1 | --range A-B]\n"
    "                      [--threshold LEVEL] [--clip] [--max-megabytes N] INPUT OUTPUT.fnt\n"
    "  --family FAMILY   family name matched by the best-font search (at most 15 characters)\n"
    "  --name NAME       file name stored in the directory entry (default: OUTPUT without .fnt)\n"
    "  --size PIXELS     outline fonts: pixels per em; bitmap fonts: the strike's height\n"
    "                    or its pixels per em\n"
    "  --fixed           insist on fixed width (fails for a font that is not monospaced)\n"
    "  --proportional    write a proportional font even when every advance is equal\n"
    "  --latin1          codes 0-255 (default 32-126)\n"
    "  --range A-B       codes A to B (0-65535)\n"
    "  --threshold LEVEL render grey and keep pixels of at least LEVEL (1-255);\n"
    "                    default: FreeType's monochrome rendering\n"
    "  --clip            fixed width: keep the cell at the advance and cut the ink\n"
    "                    outside it (default: widen the cell until every glyph fits)\n"
    "  --max-megabytes N refuse an output file larger than N megabytes (default 64, 1-2047)\n";

// The converter is handed `convert` alone; the output path and the two names are used when the
// file is checked and written.
struct Arguments {
  fnt::ConvertOptions convert;
  std::string output;
  std::string name;
  std::string family;
};

// "fonts/sans12.fnt" gives "sans12". A base name that is just ".fnt" is kept whole, and a path
// ending in "/" gives an empty name, which check_names refuses.
std::string stem(const std::string& path) {
  auto slash = path.find_last_of('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.size() > 4 && base.compare(base.size() - 4, 4, ".fnt") == 0) base.resize(base.size() - 4);
  return base;
}

// The values start above 0xFF, so none can be mistaken for a single-character option code.
enum Option { kFamily = 0x101, kName, kSize, kThreshold, kMaxMegabytes, kClip, kFixed, kProportional, kLatin1, kRange };

const option kOptions[] = {
    {"family", required_argument, nullptr, kFamily},
    {"name", required_argument, nullptr, kName},
    {"size", required_argument, nullptr, kSize},
    {"threshold", required_argument, nullptr, kThreshold},
    {"max-megabytes", required_argument, nullptr, kMaxMegabytes},
    {"clip", no_argument, nullptr, kClip},
    {"fixed", no_argument, nullptr, kFixed},
    {"proportional", no_argument, nullptr, kProportional},
    {"latin1", no_argument, nullptr, kLatin1},
    {"range", required_argument, nullptr, kRange},
    {"help", no_argument, nullptr, fnt::kHelp},
    {nullptr, 0, nullptr, 0},
};

// Returns an empty string on success (*help set for --help), else the complaint.
std::string parse(int argc, char** argv, Arguments& args, bool* help) {
  // Handles one option and returns the complaint, empty when the option is accepted. A null value
  // is replaced by an empty text before the string is built, so cases that must tell a missing
  // value from an empty one test the pointer.
  auto take = [&](int option, const char* value) -> std::string {
    const std::string v = value != nullptr ? value : "";
    switch (option) {
      case kFamily:
        if (value == nullptr) return "--family needs a value";
        args.family = v;
        return {};
      case kName:
        if (value == nullptr) return "--name needs a value";
        args.name = v;
        return {};
      case kSize:
        return fnt::option_int(v, 1, 2048, args.convert.size) ? "" : "--size needs a pixel size 1-2048";
      case kThreshold:
        return fnt::option_int(v, 1, 255, args.convert.threshold) ? "" : "--threshold needs a level 1-255";
      case kMaxMegabytes: {
        int mb = 0;
        if (!fnt::option_int(v, 1, 2047, mb)) return "--max-megabytes needs a whole number 1-2047";
        // A megabyte is 2^20 bytes here: 64 gives 67108864, and the largest N, 2047, gives
        // 2146435072, just under 2^31.
        args.convert.max_bytes = static_cast<uint64_t>(mb) << 20;
        return {};
      }
      case kClip:
        args.convert.clip = true;
        return {};
      case kFixed:
        // Shares one field with --proportional, so the option handled last decides.
        args.convert.spacing = fnt::Spacing::Fixed;
        return {};
      case kProportional:
        args.convert.spacing = fnt::Spacing::Proportional;
        return {};
      case kLatin1:
        // Sets the same two fields as --range; again the later option replaces the earlier one.
        args.convert.firstchar = 0;
        args.convert.lastchar = 255;
        return {};
      case kRange:
        return fnt::option_range(v, args.convert.firstchar, args.convert.lastchar)
                   ? ""
                   : "--range needs A-B with 0 <= A <= B <= 65535";
    }
    return {};
  };
  std::vector<std::string> files;
  // Leaving here on --help skips the checks below, so help can be asked for without files or a
  // family.
  if (std::string why = fnt::read_options(argc, argv, "", kOptions, take, &files, help); !why.empty() || *help)
    return why;
  if (files.size() != 2) return "expected an input font and an output file";
  if (args.family.empty()) return "--family is required";
  args.convert.input = files[0];
  args.output = files[1];
  // Has to wait until the output path is known. An empty --name is treated like a missing one.
  if (args.name.empty()) args.name = stem(args.output);
  return {};
}

// Empties the list after printing, so the same vector can collect the notes of finish() without
// repeating those of plan().
void print_notes(const std::string& input, std::vector<std::string>& notes) {
  for (const std::string& note : notes) std::fprintf(stderr, "%s: note: %s\n", input.c_str(), note.c_str());
  notes.clear();
}

// Plans the font, then renders and writes it a glyph at a time.
bool convert_and_write(const Arguments& args, std::string& error) {
  fnt::Converter converter;
  fnt::FontData font;
  std::vector<int> widths;
  std::vector<std::string> notes;
  fnt::OutputFile out;
  // The output is checked before the cost of measuring the glyphs.
  if (!converter.open(args.convert, error) || !out.open(args.output, error, {args.convert.input}) ||
      !converter.plan(font, widths, notes, error))
    return false;
  print_notes(args.convert.input, notes);
  // check_layout examines the names as well, so they must be filled in before it is called.
  font.name = args.name;
  font.family = args.family;
  if (std::string why = fnt::check_layout(font, widths); !why.empty()) {
    error = args.output + ": " + why;
    return false;
  }
  // The head already holds the block size and any width table, computed from the planned widths,
  // and is not revisited. The glyphs must therefore follow in code order with exactly those sizes.
  auto head = fnt::encode_head(font, widths);
  bool ok = out.write(head.data(), head.size());
  fnt::Glyph glyph;
  // Index k stands for code firstchar + k, and one Glyph is reused so that a large range does not
  // pile up bitmaps here. A failed write ends the loop without returning; control still passes
  // through finish() to commit(), whose result is the answer.
  for (size_t k = 0; ok && k < widths.size(); ++k) {
    if (!converter.glyph(static_cast<int>(k), glyph, error)) return false;
    ok = out.write(glyph.bits.data(), glyph.bits.size());
  }
  // Comes before commit(), so a failure reported at this stage returns with the output
  // uncommitted.
  if (!converter.finish(notes, error)) return false;
  print_notes(args.convert.input, notes);
  return out.commit(error);
}

}  // namespace

int main(int argc, char** argv) {
  return fnt::tool_main("bevel-fontconv", [&] {
    Arguments args;
    bool help = false;
    // The complaint is tested ahead of `help`, so a faulty command line is reported even if --help
    // was seen too. It yields 2 with the usage text on stderr, while later failures yield 1 with
    // the message alone.
    if (std::string why = parse(argc, argv, args, &help); !why.empty()) {
      std::fprintf(stderr, "bevel-fontconv: %s\n%s", why.c_str(), kUsage);
      return 2;
    }
    if (help) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // A bad name is reported before the cost of rendering.
    if (std::string why = fnt::check_names(args.name, args.family); !why.empty()) {
      std::fprintf(stderr, "bevel-fontconv: %s: %s\n", args.output.c_str(), why.c_str());
      return 1;
    }
    std::string error;
    if (!convert_and_write(args, error)) {
      std::fprintf(stderr, "bevel-fontconv: %s\n", error.c_str());
      return 1;
    }
    return 0;
  });
}
