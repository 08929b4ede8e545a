// BEVEL_DRIVER's words: a driver of the table, a mode size, and the drivers' options.
#include <arpa/inet.h>

#include <charconv>
#include <vector>

#include "kit/driver/driver.h"
#include "kit/core/mode_limits.h"
#include "kit/core/quoted.h"

namespace bevel::kit {
namespace {

constexpr int kMaxScale = 16;
constexpr int kMaxVt = 63;  // the kernel's virtual terminals

// The whole text must be a plain decimal number: "12x" stops early, an empty text has no digits,
// and a value too big for int is reported by from_chars. Signs are refused, so a result is never
// negative. *out may be changed even on false ("12x" leaves 12).
bool to_int(std::string_view s, int* out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  return ec == std::errc() && end == s.data() + s.size() && !s.empty() && s[0] != '-' && s[0] != '+';
}

std::string driver_names() {
  std::string names;
  for (const DriverEntry* e : driver_table()) {
    if (!names.empty()) names += ", ";
    names += e->name;
  }
  return names;
}

// Splits at each 'x', checks the numbers, and writes to the options only when everything holds.
bool parse_size(std::string_view w, DriverOptions* o, std::string* error) {
  std::vector<std::string_view> parts;
  // Runs at least once, and a trailing 'x' yields an empty last part: "640x" becomes "640" and "",
  // which to_int then refuses.
  for (size_t start = 0;;) {
    size_t x = w.find('x', start);
    parts.push_back(w.substr(start, x == std::string_view::npos ? std::string_view::npos : x - start));
    if (x == std::string_view::npos) break;
    start = x + 1;
  }
  int v[3] = {0, 0, 0};
  // The count is checked first because v has room for three numbers; the loop below does not run
  // for more parts.
  bool ok = parts.size() == 2 || parts.size() == 3;
  for (size_t i = 0; ok && i < parts.size(); ++i) ok = to_int(parts[i], &v[i]);
  if (!ok) {
    *error = "bad mode " + kit::quoted(w) + " (WIDTHxHEIGHT or WIDTHxHEIGHTxCOLOURS)";
    return false;
  }
  if (!valid_mode_side(v[0]) || !valid_mode_side(v[1])) {
    *error = "size " + kit::quoted(w) + " out of range (1 to " + std::to_string(kMaxModeSide) + " pixels a side)";
    return false;
  }
  if (parts.size() == 3 && !valid_mode_colors(v[2])) {
    *error = "unsupported colour count " + std::to_string(v[2]) + " (2, 16, 256 or 32768)";
    return false;
  }
  // Width 0 means no mode has been given yet, which works because an accepted side is at least 1.
  if (o->width != 0) {
    *error = "two modes given (" + std::to_string(o->width) + "x" + std::to_string(o->height) + " and " +
             kit::quoted(w) + ")";
    return false;
  }
  // A colour count of 0 records that none was given: "800x600" stores 800, 600 and 0.
  o->width = v[0], o->height = v[1], o->colors = parts.size() == 3 ? v[2] : 0;
  return true;
}

// A word "KEY=VALUE" whose value is a name: not empty, no further '='.
bool parse_name_value(std::string_view w, size_t key_length, std::string* out, std::string* error) {
  // key_length leaves out the '=', hence the 1: "keymap=de" with 6 gives "de".
  std::string_view value = w.substr(key_length + 1);
  if (value.empty() || value.find('=') != std::string_view::npos) {
    *error = "bad " + std::string(w.substr(0, key_length)) + " " + kit::quoted(value);
    return false;
  }
  *out = value;
  return true;
}

// For words of the form KEY=NUMBER, with both bounds included. A number out of range has already
// been stored in *out when this returns false, so the caller must give up the options.
bool bounded_int(std::string_view w, size_t key_length, int low, int high, int* out, std::string* error) {
  std::string_view value = w.substr(key_length + 1);
  if (!to_int(value, out) || *out < low || *out > high) {
    *error = "bad " + std::string(w.substr(0, key_length)) + " " + kit::quoted(value) + " (" + std::to_string(low) +
             " to " + std::to_string(high) + ")";
    return false;
  }
  return true;
}

// inet_pton reads the text only and looks up no names, so "localhost" is refused and parsing never
// waits on the network.
bool numeric_address(const std::string& a) {
  unsigned char bytes[16];
  return inet_pton(AF_INET, a.c_str(), bytes) == 1 || inet_pton(AF_INET6, a.c_str(), bytes) == 1;
}

// The vnc driver's words (also those of mirror=vnc:...). false when `w` is none of
// them; *error is set when it is one but its value is bad.
bool parse_vnc_word(std::string_view w, VncOptions* v, std::string* error) {
  if (w == "view-only") {
    v->view_only = true;
    return true;
  }
  // The first number is the length of the key without its '=', as bounded_int expects; it must
  // change along with the key.
  if (w.starts_with("port=")) return bounded_int(w, 4, 1, 65535, &v->port, error);
  if (w.starts_with("clients=")) return bounded_int(w, 7, 1, 64, &v->clients, error);
  if (w.starts_with("login-timeout=")) return bounded_int(w, 13, 1, 3600, &v->login_timeout, error);
  if (w.starts_with("password-file=")) return parse_name_value(w, 13, &v->password_file, error);
  if (w.starts_with("listen=")) {
    // The value is stored before its form is checked, so on failure v->listen still holds the
    // refused text.
    if (!parse_name_value(w, 6, &v->listen, error)) return false;
    if (numeric_address(v->listen)) return true;
    *error = "bad listen " + kit::quoted(v->listen) + " (a numeric address: 127.0.0.1, 0.0.0.0, ::1, 192.168.1.5...)";
    return false;
  }
  // *error stays untouched here, so callers ask is_vnc_word first; otherwise this false would look
  // like a failure without a message.
  return false;
}

// Must list the same words as parse_vnc_word. A word known only here would fail with no message,
// and one known only there would be refused as unknown.
bool is_vnc_word(std::string_view w) {
  return w == "view-only" || w.starts_with("port=") || w.starts_with("clients=") ||
         w.starts_with("login-timeout=") || w.starts_with("password-file=") || w.starts_with("listen=");
}

// mirror=vnc or mirror=vnc:WORD,WORD... with the vnc driver's words.
bool parse_mirror(std::string_view w, DriverOptions* o, std::string* error) {
  std::string_view value = w.substr(7);
  if (value != "vnc" && !value.starts_with("vnc:")) {
    *error = "bad mirror " + kit::quoted(value) + " (mirror=vnc, or mirror=vnc:port=5901,view-only...)";
    return false;
  }
  o->mirror_vnc = true;
  // "vnc" alone is shorter than the prefix, and substr(4) on it would throw. Both "vnc" and "vnc:"
  // leave no words, which asks for a mirror with the default options.
  std::string_view rest = value.size() > 4 ? value.substr(4) : std::string_view{};
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    // Without a comma find gives npos, and substr then takes all that is left. A comma always
    // separates words here, so a value inside a mirror cannot contain one.
    const std::string_view sub = rest.substr(0, comma);
    if (!is_vnc_word(sub)) {
      *error = "unknown word " + kit::quoted(sub) + " in mirror=vnc: (listen=ADDR, port=N, password-file=PATH, " +
               "view-only, clients=N, login-timeout=SECONDS)";
      return false;
    }
    if (!parse_vnc_word(sub, &o->vnc, error)) return false;
    if (comma == std::string_view::npos) break;
    // After a trailing comma nothing is left and the loop ends, so "vnc:port=5901," is accepted; a
    // doubled comma gives an empty word, which is refused.
    rest = rest.substr(comma + 1);
  }
  return true;
}

// Tries the driver table first, then the fixed words and keys, and last a mode, so a driver's name
// wins over any other reading of the word.
bool parse_word(std::string_view w, DriverOptions* o, bool* vnc_words, std::string* error) {
  if (const DriverEntry* e = find_driver(w)) {
    if (!o->name.empty()) {
      *error = "two drivers named (" + o->name + " and " + e->name + ")";
      return false;
    }
    o->name = e->name;
    return true;
  }
  if (w == "fullscreen") {
    o->fullscreen = true;
    return true;
  }
  if (w == "verbose") {
    o->verbose = true;
    return true;
  }
  if (w.starts_with("scale=")) {
    if (!to_int(w.substr(6), &o->scale) || o->scale < 1 || o->scale > kMaxScale) {
      *error = "bad scale " + kit::quoted(w.substr(6)) + " (1 to " + std::to_string(kMaxScale) + ")";
      return false;
    }
    return true;
  }
  if (w.starts_with("adapter=")) {
    // Only the upper bound needs a test, since to_int accepts no negative number.
    if (!to_int(w.substr(8), &o->adapter) || o->adapter > 255) {
      *error = "bad adapter " + kit::quoted(w.substr(8)) + " (0 to 255)";
      return false;
    }
    return true;
  }
  if (w.starts_with("output=")) return parse_name_value(w, 6, &o->output, error);
  if (w.starts_with("keymap=")) return parse_name_value(w, 6, &o->keymap, error);
  if (w.starts_with("compose=")) return parse_name_value(w, 7, &o->compose, error);
  if (w.starts_with("vt=")) {
    if (!to_int(w.substr(3), &o->vt) || o->vt < 1 || o->vt > kMaxVt) {
      *error = "bad vt " + kit::quoted(w.substr(3)) + " (1 to " + std::to_string(kMaxVt) + ")";
      return false;
    }
    return true;
  }
  if (w.starts_with("title=")) return parse_name_value(w, 5, &o->title, error);
  if (w.starts_with("mirror=")) return parse_mirror(w, o, error);
  // Only noted here, since the driver's name may come later in the text: "port=5901 vnc" is as
  // good as "vnc port=5901". parse_driver_options judges it at the end.
  if (is_vnc_word(w)) {
    *vnc_words = true;
    return parse_vnc_word(w, &o->vnc, error);
  }
  // A leading digit is taken as an attempt at a mode, so "640by480" gets the message about modes,
  // not the long list of words.
  if (!w.empty() && w[0] >= '0' && w[0] <= '9') return parse_size(w, o, error);
  *error = "unknown word " + kit::quoted(w) + " (a driver: " + driver_names() +
           "; WxHxC; scale=N; fullscreen; adapter=N; output=NAME; keymap=LAYOUT; compose=LOCALE; vt=N; title=NAME; " +
           "verbose; mirror=vnc; the vnc driver's listen=ADDR, port=N, password-file=PATH, view-only, clients=N, " +
           "login-timeout=SECONDS)";
  return false;
}

}  // namespace

// Starts from the defaults, so nothing of an earlier parse remains; after false, *out may be
// partly filled. A repeated key=value option takes its last value, while a second driver or mode
// is an error. Words end at blanks and there is no quoting, so no value can contain a space.
bool parse_driver_options(std::string_view text, DriverOptions* out, std::string* error) {
  *out = DriverOptions{};
  bool vnc_words = false;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    // Only trailing blanks were left.
    if (start == i) break;
    if (!parse_word(text.substr(start, i - start), out, &vnc_words, error)) return false;
  }
  if (out->mirror_vnc && out->name == "vnc") {
    *error = "mirror=vnc on the vnc driver itself (its own words say where it serves)";
    return false;
  }
  // Also refuses the words when no driver is named, even if vnc might be chosen by default. Words
  // inside mirror=vnc:... do not set the flag, so "mirror=vnc:port=5901" passes while "mirror=vnc
  // port=5901" does not.
  if (vnc_words && out->name != "vnc") {
    *error = out->mirror_vnc ? "the vnc words go after mirror=vnc: (mirror=vnc:port=5901,view-only)"
                             : "listen=, port=, password-file=, view-only, clients= and login-timeout= are the vnc "
                               "driver's words: name vnc, or give them to a mirror (mirror=vnc:port=5901,view-only)";
    return false;
  }
  return true;
}

}  // namespace bevel::kit
