// A VNC viewer for the tests, on libvncclient: connects to a vnc driver (or a
// mirror), replays the pointer and keys of an input script through the protocol, and
// compares what it was sent with a reference picture.
//
//   bevel_test_vncclient [options] HOST PORT
//     --password-file F   answer VNC authentication with the file's first line
//     --rgb555            ask for 16-bit RGB555 pixels (the 32768-colour mode's own),
//                         else 32-bit 8-8-8 ones; pixels are widened like the kit's
//     --script S          the script's move, press, release, key and wait lines, sent
//     --until REF         then wait until the picture equals REF (raw 8-bit RGB)
//     --shot OUT          write the last picture as raw 8-bit RGB
//     --timeout SECONDS   for connecting (refused connections are retried) and --until
//     --once              no retry: a refused connection is the answer (status 3)
//     --stall SECONDS     after the first picture, ask for whole pictures without ever
//                         reading them, for SECONDS, then leave
//     --bytes             print "bytes N" (what the server sent, after the first
//                         picture) and "frames N"
//     --pointer X,Y       then wait until the server has placed the pointer at X,Y
//                         (cursor position updates: the kit's pointer, moved by others)
//     --arrow FILL,OUTLINE  then wait until the cursor shape last sent is the kit's
//                         arrow in those colours (RRGGBB), hot spot at its top-left
// Status: 0 done (and equal), 1 not equal in time, 3 no connection or closed before
// the first picture, 4 authentication refused, 2 bad use.
#include <rfb/rfbclient.h>
#include <sys/socket.h>
#include <unistd.h>

#include "kit/driver/driver.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Options {
  std::string host;
  int port = 0;
  std::string password_file, script, until, shot;
  bool rgb555 = false, once = false, bytes = false;
  double timeout = 20, stall = 0;
  int pointer_x = -1, pointer_y = -1;
  bool arrow = false;
  uint32_t fill = 0, outline = 0;  // 0xRRGGBB
};

Options opts;
bool password_asked = false;
bool first_picture = false;
long frames = 0;

// The pointer as the server last placed and shaped it: 0xRRGGBB, or -1 transparent.
int placed_x = -1, placed_y = -1;
struct Shape {
  int width = 0, height = 0, xhot = 0, yhot = 0;
  std::vector<long> pixels;
} shape;

double now_s() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void quiet(const char*, ...) {}

char* give_password(rfbClient*) {
  password_asked = true;
  std::ifstream in(opts.password_file);
  std::string line;
  std::getline(in, line);
  return strdup(line.c_str());
}

void finished(rfbClient*) {
  first_picture = true;
  ++frames;
}

// Pixel i of pixels in the format asked for, as 0xRRGGBB.
uint32_t rgb_of(const uint8_t* pixels, int i) {
  if (opts.rgb555) {
    const uint32_t v = uint32_t(pixels[2 * i]) | uint32_t(pixels[2 * i + 1]) << 8;
    auto widen = [](uint32_t x) { return x << 3 | x >> 2; };
    return widen(v >> 10 & 31) << 16 | widen(v >> 5 & 31) << 8 | widen(v & 31);
  }
  return uint32_t(pixels[4 * i]) << 16 | uint32_t(pixels[4 * i + 1]) << 8 | pixels[4 * i + 2];
}

std::vector<uint8_t> picture(rfbClient* c) {
  std::vector<uint8_t> rgb;
  rgb.reserve(size_t(c->width) * c->height * 3);
  for (int i = 0; i < c->width * c->height; ++i) {
    const uint32_t v = rgb_of(c->frameBuffer, i);
    rgb.push_back(uint8_t(v >> 16));
    rgb.push_back(uint8_t(v >> 8));
    rgb.push_back(uint8_t(v));
  }
  return rgb;
}

rfbBool placed(rfbClient*, int x, int y) {
  placed_x = x, placed_y = y;
  return TRUE;
}

void shaped(rfbClient* c, int xhot, int yhot, int width, int height, int) {
  shape = Shape{width, height, xhot, yhot, {}};
  for (int i = 0; i < width * height; ++i) shape.pixels.push_back(c->rcMask[i] ? long(rgb_of(c->rcSource, i)) : -1);
}

// The kit's arrow in the colours asked for, as a shape.
Shape kit_arrow() {
  using bevel::kit::PointerShape;
  const PointerShape& arrow = bevel::kit::kit_pointer_shape();
  Shape want{PointerShape::width, PointerShape::height, 0, 0, {}};
  for (int y = 0; y < PointerShape::height; ++y) {
    for (int x = 0; x < PointerShape::width; ++x) {
      const uint16_t bit = uint16_t(1u << (PointerShape::width - 1 - x));
      want.pixels.push_back((arrow.fill[y] & bit) ? long(opts.fill) : (arrow.outline[y] & bit) ? long(opts.outline) : -1);
    }
  }
  return want;
}

bool same(const Shape& a, const Shape& b) {
  return a.width == b.width && a.height == b.height && a.xhot == b.xhot && a.yhot == b.yhot && a.pixels == b.pixels;
}

void print_shape(const char* what, const Shape& s) {
  std::printf("%s: %dx%d, hot spot %d,%d\n", what, s.width, s.height, s.xhot, s.yhot);
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      const long v = s.pixels[size_t(y) * s.width + x];
      if (v < 0) {
        std::printf(" ......");
      } else {
        std::printf(" %06lx", v);
      }
    }
    std::printf("\n");
  }
}

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_shot(rfbClient* c) {
  if (opts.shot.empty()) return;
  const std::vector<uint8_t> rgb = picture(c);
  std::ofstream(opts.shot, std::ios::binary).write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
}

// Handles what the server sent for up to `seconds`; false when the connection ended.
bool serve(rfbClient* c, double seconds) {
  const double end = now_s() + seconds;
  do {
    const double left = end - now_s();
    const int n = WaitForMessage(c, unsigned(std::max(0.0, left) * 1e6));
    if (n < 0) return false;
    if (n > 0 && !HandleRFBServerMessage(c)) return false;
  } while (now_s() < end);
  return true;
}

rfbClient* connect_once() {
  rfbClient* c = opts.rgb555 ? rfbGetClient(5, 3, 2) : rfbGetClient(8, 3, 4);
  if (opts.rgb555) {
    c->format.depth = 15;
    c->format.redMax = c->format.greenMax = c->format.blueMax = 31;
    c->format.redShift = 10, c->format.greenShift = 5, c->format.blueShift = 0;
  } else {
    c->format.redShift = 0, c->format.greenShift = 8, c->format.blueShift = 16;
  }
  c->serverHost = strdup(opts.host.c_str());
  c->serverPort = opts.port;
  c->GetPassword = give_password;
  c->FinishedFrameBufferUpdate = finished;
  c->HandleCursorPos = placed;
  c->GotCursorShape = shaped;
  c->appData.useRemoteCursor = TRUE;  // a pointer shape, never drawn into the picture
  c->canHandleNewFBSize = FALSE;
  // A stalled viewer asks for raw pixels, a frame's whole size each time: the server's
  // sending to it fills the socket at once.
  if (opts.stall > 0) c->appData.encodingsString = "raw";
  if (!rfbInitClient(c, nullptr, nullptr)) return nullptr;  // it frees the client
  return c;
}

int button_bit(const std::string& name) { return name == "right" ? 4 : name == "middle" ? 2 : 1; }

// X keysym of a script's key word: a character, a decimal code, or a name.
uint32_t keysym_of(const std::string& w) {
  static const struct {
    const char* name;
    uint32_t keysym;
  } names[] = {{"esc", 0xFF1B},  {"enter", 0xFF0D}, {"tab", 0xFF09},   {"backspace", 0xFF08}, {"up", 0xFF52},
               {"down", 0xFF54}, {"left", 0xFF51},  {"right", 0xFF53}, {"home", 0xFF50},      {"end", 0xFF57},
               {"space", ' '}};
  for (const auto& n : names) {
    if (w == n.name) return n.keysym;
  }
  if (w.size() == 1) return uint32_t(uint8_t(w[0]));
  return uint32_t(std::strtoul(w.c_str(), nullptr, 10));
}

bool replay(rfbClient* c) {
  std::ifstream in(opts.script);
  std::string line;
  int mask = 0;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string verb, a, b, button;
    if (!(words >> verb)) continue;
    words >> a >> b >> button;
    bool sent = true;
    if (verb == "move") {
      sent = SendPointerEvent(c, std::stoi(a), std::stoi(b), mask);
    } else if (verb == "press" || verb == "release") {
      const int bit = button_bit(button);
      mask = verb == "press" ? (mask | bit) : (mask & ~bit);
      sent = SendPointerEvent(c, std::stoi(a), std::stoi(b), mask);
    } else if (verb == "key") {
      const uint32_t k = keysym_of(a);
      sent = SendKeyEvent(c, k, TRUE) && SendKeyEvent(c, k, FALSE);
    } else if (verb == "wait") {
      if (!serve(c, std::stoi(a) / 1000.0)) return false;
      continue;
    }
    // A press may end the program; what it sent before is still taken.
    if (!sent || !serve(c, 0.005)) return false;
  }
  return true;
}

int usage() {
  std::fprintf(stderr, "usage: bevel_test_vncclient [options] HOST PORT (see the source)\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> rest;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--password-file") opts.password_file = value();
    else if (a == "--rgb555") opts.rgb555 = true;
    else if (a == "--script") opts.script = value();
    else if (a == "--until") opts.until = value();
    else if (a == "--shot") opts.shot = value();
    else if (a == "--timeout") opts.timeout = std::atof(value().c_str());
    else if (a == "--once") opts.once = true;
    else if (a == "--stall") opts.stall = std::atof(value().c_str());
    else if (a == "--bytes") opts.bytes = true;
    else if (a == "--pointer") {
      if (std::sscanf(value().c_str(), "%d,%d", &opts.pointer_x, &opts.pointer_y) != 2) return usage();
    } else if (a == "--arrow") {
      opts.arrow = true;
      if (std::sscanf(value().c_str(), "%x,%x", &opts.fill, &opts.outline) != 2) return usage();
    }
    else rest.push_back(a);
  }
  if (rest.size() != 2) return usage();
  opts.host = rest[0];
  opts.port = std::atoi(rest[1].c_str());
  rfbClientLog = rfbClientErr = quiet;

  const double deadline = now_s() + opts.timeout;
  rfbClient* c = nullptr;
  while ((c = connect_once()) == nullptr) {
    if (password_asked) {
      std::printf("authentication refused\n");
      return 4;
    }
    if (opts.once || now_s() > deadline) {
      std::printf("no connection\n");
      return 3;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  while (!first_picture) {
    if (now_s() > deadline || !serve(c, 0.05)) {
      std::printf("closed before the first picture\n");
      return 3;
    }
  }
  std::printf("connected: %dx%d\n", c->width, c->height);
  std::fflush(stdout);

  if (opts.stall > 0) {
    // Ask and ask, and never read: the server's sending to us must block, not the program.
    const double end = now_s() + opts.stall;
    while (now_s() < end) {
      SendFramebufferUpdateRequest(c, 0, 0, c->width, c->height, FALSE);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
  }

  bool open = true;
  if (!opts.script.empty()) open = replay(c);
  int status = 0;
  if (!opts.until.empty()) {
    const std::vector<uint8_t> want = read_file(opts.until);
    const double end = now_s() + opts.timeout;
    while (picture(c) != want) {
      if (!open || now_s() > end) {
        status = 1;
        std::printf("the picture differs from %s\n", opts.until.c_str());
        break;
      }
      open = serve(c, 0.05);
    }
  } else if (opts.pointer_x >= 0 || opts.arrow) {
    const Shape want = opts.arrow ? kit_arrow() : Shape{};
    auto done = [&] {
      return (opts.pointer_x < 0 || (placed_x == opts.pointer_x && placed_y == opts.pointer_y)) &&
             (!opts.arrow || same(shape, want));
    };
    const double end = now_s() + opts.timeout;
    while (!done()) {
      if (!open || now_s() > end) {
        status = 1;
        std::printf("the pointer was last placed at %d,%d (not %d,%d)\n", placed_x, placed_y, opts.pointer_x,
                    opts.pointer_y);
        if (opts.arrow && !same(shape, want)) {
          print_shape("the cursor shape sent", shape);
          print_shape("the kit's arrow", want);
        }
        break;
      }
      open = serve(c, 0.05);
    }
  } else if (open) {
    open = serve(c, 0.2);
  }
  write_shot(c);
  std::printf("frames %ld\n", frames);
  std::free(c->frameBuffer);  // the library's, left to its user
  rfbClientCleanup(c);
  return status;
}
