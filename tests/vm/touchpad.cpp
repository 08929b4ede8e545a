// A program of the virtual-machine test: a touchpad made through uinput (qemu has
// none to give a guest), worked by one finger as its arguments say.
//
//     vm_touchpad GO_FILE STEP...
//
// Makes a clickpad of 100 x 60 mm (40 units a millimetre, two slots), prints its
// event node, waits until GO_FILE exists (the program under test holds the pad by
// then), then plays the steps, 10 ms apart:
//   down X Y     a finger put on the pad at X, Y (pad units)
//   move X Y     the finger slid to X, Y in reports of at most 50 units
//   up           the finger lifted
//   click        the pad pressed and let go (a click by the fingers on it)
// and ends (the pad goes with it) half a second after the last.
#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

libevdev_uinput* g_pad = nullptr;
int g_x = 0, g_y = 0, g_id = 0;

void send(unsigned type, unsigned code, int value) { libevdev_uinput_write_event(g_pad, type, code, value); }

void report() {
  send(EV_SYN, SYN_REPORT, 0);
  usleep(10000);
}

void position(int x, int y) {
  g_x = x, g_y = y;
  send(EV_ABS, ABS_MT_POSITION_X, x);
  send(EV_ABS, ABS_MT_POSITION_Y, y);
  send(EV_ABS, ABS_X, x);
  send(EV_ABS, ABS_Y, y);
}

int fail(const char* what) {
  std::fprintf(stderr, "vm_touchpad: %s: %s\n", what, std::strerror(errno));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: vm_touchpad GO_FILE STEP...\n");
    return 2;
  }
  libevdev* dev = libevdev_new();
  libevdev_set_name(dev, "bevel test touchpad");
  libevdev_enable_property(dev, INPUT_PROP_POINTER);
  libevdev_enable_property(dev, INPUT_PROP_BUTTONPAD);
  auto axis = [dev](unsigned code, int max) {
    input_absinfo info{};
    info.maximum = max;
    info.resolution = code == ABS_MT_SLOT || code == ABS_MT_TRACKING_ID ? 0 : 40;
    libevdev_enable_event_code(dev, EV_ABS, code, &info);
  };
  axis(ABS_X, 4000);
  axis(ABS_Y, 2400);
  axis(ABS_MT_SLOT, 1);
  axis(ABS_MT_TRACKING_ID, 65535);
  axis(ABS_MT_POSITION_X, 4000);
  axis(ABS_MT_POSITION_Y, 2400);
  for (unsigned key : {BTN_LEFT, BTN_TOOL_FINGER, BTN_TOOL_DOUBLETAP, BTN_TOUCH}) {
    libevdev_enable_event_code(dev, EV_KEY, key, nullptr);
  }
  if (libevdev_uinput_create_from_device(dev, LIBEVDEV_UINPUT_OPEN_MANAGED, &g_pad) != 0) return fail("/dev/uinput");
  const char* node = libevdev_uinput_get_devnode(g_pad);
  std::printf("@@PAD %s\n", node != nullptr ? node : "?");
  std::fflush(stdout);
  while (access(argv[1], F_OK) != 0) usleep(50000);
  for (int i = 2; i < argc; ++i) {
    const std::string step = argv[i];
    if ((step == "down" || step == "move") && i + 2 < argc) {
      const int x = std::atoi(argv[i + 1]), y = std::atoi(argv[i + 2]);
      i += 2;
      if (step == "down") {
        send(EV_ABS, ABS_MT_SLOT, 0);
        send(EV_ABS, ABS_MT_TRACKING_ID, ++g_id);
        position(x, y);
        send(EV_KEY, BTN_TOUCH, 1);
        send(EV_KEY, BTN_TOOL_FINGER, 1);
        report();
        continue;
      }
      while (g_x != x || g_y != y) {
        position(g_x + std::clamp(x - g_x, -50, 50), g_y + std::clamp(y - g_y, -50, 50));
        report();
      }
    } else if (step == "up") {
      send(EV_ABS, ABS_MT_TRACKING_ID, -1);
      send(EV_KEY, BTN_TOUCH, 0);
      send(EV_KEY, BTN_TOOL_FINGER, 0);
      report();
    } else if (step == "click") {
      send(EV_KEY, BTN_LEFT, 1);
      report();
      send(EV_KEY, BTN_LEFT, 0);
      report();
    } else {
      std::fprintf(stderr, "vm_touchpad: no step '%s'\n", step.c_str());
      return 2;
    }
  }
  usleep(500000);
  libevdev_uinput_destroy(g_pad);
  libevdev_free(dev);
  return 0;
}
