// A program of the virtual-machine test: graphics modes switched one after another on
// a key, each with a picture of its own, and each switch timed.
//
//     vm_mode_switch SWITCHES
//
// Starts in 640x480x256; each key switches to the next of 320x240x256 (twice as large
// on a 640x480 output), 640x480x32768 and 640x480x256 again, SWITCHES times; one more
// key ends it. Each switch writes "mode switch to WxHxC: N ms" on stderr: from the
// switch asked to its first picture on the screen (handed to the driver).
#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "bevel/kit.h"

namespace {

struct Mode {
  int width, height, colors;
};
constexpr Mode kModes[] = {{640, 480, 256}, {320, 240, 256}, {640, 480, 32768}};

double now_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) * 1000 + double(ts.tv_nsec) / 1e6;
}

// A picture that shows which mode it is and where its edges are.
void draw(int stage) {
  const int w = GrScreenX(), h = GrScreenY();
  GrClearScreen(GrAllocColor(0, 0, 40));
  GrBox(0, 0, w - 1, h - 1, GrAllocColor(255, 255, 255));
  const int red = GrAllocColor(200, 40, 40), green = GrAllocColor(40, 200, 40);
  for (int i = 0; i <= stage; ++i) GrFilledBox(10 + i * 30, 10, 30 + i * 30, 40, red);
  GrFilledBox(w / 4, h / 2, w / 2, h - 20, green);
  GrLine(0, h - 1, w - 1, 0, GrAllocColor(250, 220, 0));
}

}  // namespace

int main(int argc, char** argv) {
  const int switches = argc > 1 ? std::atoi(argv[1]) : 3;
  GrSetMode(7, kModes[0].width, kModes[0].height, kModes[0].colors);
  draw(0);
  for (int i = 1; i <= switches; ++i) {
    getkey();
    const Mode& m = kModes[i % 3];
    const double began = now_ms();
    GrSetMode(7, m.width, m.height, m.colors);
    draw(i);
    kbhit();  // puts the picture up
    std::fprintf(stderr, "mode switch to %dx%dx%d: %.1f ms\n", m.width, m.height, m.colors, now_ms() - began);
  }
  getkey();
  GrSetMode(3);
  return 0;
}
