// The font path and the name rule that turns a font or directory name into a file
// name.
#include <cstdlib>
#include <cstring>
#include <string>

#include "bevel/detail/text.h"

char _GrFontPath[GR_FONTPATH_SIZE] = "";

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The first white-space delimited word of `src`, in normal form: forward slashes,
// lower case.
std::string normal_word(const char* src) {
  std::string word;
  if (src == nullptr) return word;
  while (is_blank(*src)) ++src;
  for (; *src != '\0' && !is_blank(*src); ++src) {
    char c = *src == '\\' ? '/' : *src;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    word += c;
  }
  return word;
}

bool has_extension(const std::string& name) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  return name.find('/', dot) == std::string::npos;
}

bool is_anchored(const std::string& name) {
  return name.empty() || name[0] == '.' || name[0] == '/' || (name.size() > 1 && name[1] == ':');
}

}  // namespace

bool _GrSetPath(const char* src, char* dst) {
  std::string path = normal_word(src);
  if (path.empty()) path = ".";
  if (path.back() != '/') path += '/';
  // A path that does not fit is refused whole rather than cut: a cut path names
  // some other directory.
  if (path.size() >= static_cast<size_t>(GR_FONTPATH_SIZE)) return false;
  std::memcpy(dst, path.c_str(), path.size() + 1);
  return true;
}

// A path too long to store is refused and the stored path stays as it was.
void GrSetFontPath(const char* path) {
  if (path == nullptr) path = std::getenv(GR_FONT_ENV);
  _GrSetPath(path, _GrFontPath);
}

const char* GrGetFontPath() { return _GrFontPath; }

char* _GrGetFname(const char* name, char* fontpath, const char* envvar, const char* ext,
                  char* dst, size_t dstsize) {
  if (dst == nullptr || dstsize == 0) return nullptr;
  std::string file = normal_word(name);
  if (ext != nullptr && !has_extension(file)) file += ext;
  if (!is_anchored(file)) {
    if (fontpath == nullptr) return nullptr;
    // An unusable setting leaves the path empty, so every name that needs it is
    // refused (and the setting is read again next time).
    if (fontpath[0] == '\0' && !_GrSetPath(envvar ? std::getenv(envvar) : nullptr, fontpath))
      return nullptr;
    file.insert(0, fontpath);
  }
  if (file.size() >= dstsize) return nullptr;
  std::memcpy(dst, file.c_str(), file.size() + 1);
  return dst;
}
