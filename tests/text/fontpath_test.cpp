/*
 * Checks how font paths and font file names are brought to a normal form, and when the environment
 * setting is read. The first tests call _GrSetPath and _GrGetFname on local buffers and leave the
 * process-wide path alone. The later ones count on finding it still empty, so they change the path
 * and the environment in a forked child through inChild, which hands back a single result.
 */
#include <sys/wait.h>

#include <functional>
#include <string>

#include "tests/text/textfixture.h"

namespace {

// The font path and the setting are process-wide: cases that depend on what was
// stored first run in a child process.
int inChild(const std::function<bool()>& body) {
  // Pending output is written before the fork, so the child holds no second copy of it.
  fflush(nullptr);
  pid_t pid = fork();
  // _exit skips exit handlers and destructors, so the child does not destroy its copies of the
  // parent's objects, such as a TempDir. A failed assertion in the child would not reach the
  // parent's results, hence the bool: true gives 0, false 1, and death by a signal -1.
  if (pid == 0) _exit(body() ? 0 : 1);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string storedPath(const char* src) {
  // Preset so that a refusal which still wrote to the buffer is noticed.
  char dst[GR_FONTPATH_SIZE] = "unchanged";
  if (!_GrSetPath(src, dst)) return "refused, left " + std::string(dst);
  return dst;
}

TEST(FontPath, PathRule) {
  // The final slash is added when absent and counts towards the limit: 78 letters become 79
  // characters and fit, 79 letters would become 80.
  const std::string fits(78, 'a'), slashTooLong = std::string(79, 'a') + "/", tooLong(79, 'a');
  struct Case {
    const char* src;
    std::string want;
  } cases[] = {
      {".\\", "./"},
      {"  C:\\FONTS  x", "c:/fonts/"},
      {nullptr, "./"},
      {"", "./"},
      {" \t ", "./"},
      {"/usr/Share/Fonts/", "/usr/share/fonts/"},
      {"\tfonts", "fonts/"},
      {fits.c_str(), fits + "/"},
      {slashTooLong.c_str(), "refused, left unchanged"},
      {tooLong.c_str(), "refused, left unchanged"},
  };
  for (const Case& c : cases) EXPECT_EQ(storedPath(c.src), c.want) << "source \"" << (c.src ? c.src : "(null)") << "\"";
}

std::string resolved(const char* name, const char* path, const char* ext, size_t size = GR_FONT_FNAME_SIZE) {
  char fontpath[GR_FONTPATH_SIZE];
  // A writable copy, since _GrGetFname can fill in an empty path.
  std::strcpy(fontpath, path);
  // Eight guard bytes beyond the size passed on, to reveal an overrun.
  std::vector<char> dst(size + 8, '#');
  char* got = _GrGetFname(name, fontpath, GR_FONT_ENV, ext, dst.data(), size);
  for (size_t i = size; i < dst.size(); ++i)
    if (dst[i] != '#') return "wrote past the buffer";
  return got == nullptr ? "(null)" : got;
}

TEST(FontPath, NameRule) {
  // A name ends at the first blank after its start and is lowered. It gets the path unless it
  // begins with a root, a drive, a dot directory or "@:". The extension is added when the last
  // component has no dot: dir.new/font gets one, fonts/a.b does not.
  struct Case {
    const char* name;
    const char* ext;
    std::string want;
  } cases[] = {
      {"Times10", ".fnt", "./times10.fnt"},
      {"times10.fnt", ".fnt", "./times10.fnt"},
      {"fonts/a.b", ".fnt", "./fonts/a.b"},
      {"FONTS\\A.B", ".fnt", "./fonts/a.b"},
      {"/x/y", ".fnt", "/x/y.fnt"},
      {"/x/y.z", ".fnt", "/x/y.z"},
      {"c:y", ".fnt", "c:y.fnt"},
      {"dir.new/font", ".fnt", "./dir.new/font.fnt"},
      {"../up", ".fnt", "../up.fnt"},
      {"@:PC8X14", ".fnt", "@:pc8x14.fnt"},
      {"  cour12  trailing", ".fnt", "./cour12.fnt"},
      {"fonts.dir", "", "./fonts.dir"},
      {"fonts", "", "./fonts"},
      {"fonts", nullptr, "./fonts"},
  };
  for (const Case& c : cases) EXPECT_EQ(resolved(c.name, "./", c.ext), c.want) << "name \"" << c.name << "\"";
}

TEST(FontPath, NamesThatDoNotFitAreRefused) {
  std::string path = "/" + std::string(77, 'p') + "/";  // 79 characters, the most a path holds
  std::string name115(115, 'n');                       // 79 + 115 + ".fnt" = 198
  EXPECT_EQ(resolved("abc", path.c_str(), ".fnt"), path + "abc.fnt");
  // 79 + 36 + 4 = 119 characters, plus the terminator; one more letter is refused, not cut.
  EXPECT_EQ(resolved(std::string(36, 'n').c_str(), path.c_str(), ".fnt"), path + std::string(36, 'n') + ".fnt")
      << "119 characters fit";
  EXPECT_EQ(resolved(std::string(37, 'n').c_str(), path.c_str(), ".fnt"), "(null)") << "120 do not";
  EXPECT_EQ(resolved(name115.c_str(), path.c_str(), "", GR_DIR_FNAME_SIZE), path + name115) << "194 in a directory name";
  EXPECT_EQ(resolved(std::string(200, 'x').c_str(), "./", "", GR_DIR_FNAME_SIZE), "(null)");
  EXPECT_EQ(resolved(("/" + std::string(200, 'x')).c_str(), "./", ".fnt"), "(null)");
}

TEST(FontPath, SetFontPathStoresTheNormalForm) {
  EXPECT_EQ(inChild([] {
              GrSetFontPath(".\\");
              if (std::string(GrGetFontPath()) != "./") return false;
              GrSetFontPath("  D:\\Bevel\\Fonts ");
              if (std::string(GrGetFontPath()) != "d:/bevel/fonts/") return false;
              // Too long: refused, the stored path stays.
              GrSetFontPath(std::string(90, 'z').c_str());
              return std::string(GrGetFontPath()) == "d:/bevel/fonts/";
            }),
            0);
}

TEST(FontPath, NullTakesTheSettingAtTheTimeOfTheCall) {
  EXPECT_EQ(inChild([] {
              setenv(GR_FONT_ENV, "E:\\Fonts", 1);
              GrSetFontPath(nullptr);
              // Changed after the call to show that the path was copied then and is not looked up
              // again.
              setenv(GR_FONT_ENV, "/elsewhere", 1);
              return std::string(GrGetFontPath()) == "e:/fonts/";
            }),
            0);
  EXPECT_EQ(inChild([] {
              unsetenv(GR_FONT_ENV);
              GrSetFontPath(nullptr);
              return std::string(GrGetFontPath()) == "./";
            }),
            0);
}

// Without GrSetFontPath, the setting is read at the first name that needs the path
// and kept from then on; anchored names never read it.
TEST(FontPath, SettingReadAtTheFirstNameThatNeedsIt) {
  EXPECT_EQ(inChild([] {
              setenv(GR_FONT_ENV, "/first", 1);
              char dst[GR_FONT_FNAME_SIZE];
              _GrGetFname("/abs/name", _GrFontPath, GR_FONT_ENV, ".fnt", dst, sizeof dst);
              // An empty path means the setting has not been read; had the anchored name read it,
              // "/first" would be kept.
              if (GrGetFontPath()[0] != '\0') return false;
              setenv(GR_FONT_ENV, "D:\\BEVEL\\FONTS", 1);
              if (std::string(_GrGetFname("times10", _GrFontPath, GR_FONT_ENV, ".fnt", dst, sizeof dst)) !=
                  "d:/bevel/fonts/times10.fnt")
                return false;
              setenv(GR_FONT_ENV, "/later", 1);
              _GrGetFname("cour", _GrFontPath, GR_FONT_ENV, ".fnt", dst, sizeof dst);
              return std::string(dst) == "d:/bevel/fonts/cour.fnt";
            }),
            0);
  EXPECT_EQ(inChild([] {
              unsetenv(GR_FONT_ENV);
              char dst[GR_FONT_FNAME_SIZE];
              return std::string(_GrGetFname("x", _GrFontPath, GR_FONT_ENV, ".fnt", dst, sizeof dst)) == "./x.fnt";
            }),
            0);
}

TEST(FontPath, FirstFontLoadTakesThePathFromTheSetting) {
  texttest::TempDir dir;
  dir.write("font1.fnt", texttest::fontFileBytes({}));
  EXPECT_EQ(inChild([&dir] {
              setenv(GR_FONT_ENV, dir.path().c_str(), 1);
              Font* f = GrLoadFont("  FONT1 ");
              // Holds only if dir.path() is already in normal form: lower case, with no final
              // slash.
              return f != nullptr && std::string(GrGetFontPath()) == dir.path() + "/";
            }),
            0);
}

// A setting too long to be a path leaves the path unset: names that need it are
// refused, never cut.
TEST(FontPath, UnusableSettingRefusesNamesThatNeedThePath) {
  EXPECT_EQ(inChild([] {
              setenv(GR_FONT_ENV, std::string(100, 'q').c_str(), 1);
              char dst[GR_FONT_FNAME_SIZE];
              if (_GrGetFname("x", _GrFontPath, GR_FONT_ENV, ".fnt", dst, sizeof dst) != nullptr) return false;
              if (GrLoadFont("x") != nullptr) return false;
              // "./x" is anchored, so it resolves even while the path is unset.
              return GrGetFontPath()[0] == '\0' &&
                     _GrGetFname("./x", _GrFontPath, GR_FONT_ENV, ".fnt", dst, sizeof dst) != nullptr;
            }),
            0);
}

}  // namespace
