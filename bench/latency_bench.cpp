// Input to pixels on the sdl driver: the time from an input event's arrival at the
// driver (pushed into SDL's queue, then taken by the driver's wait) to the end of the
// presentation that shows its effect, for
//   - a press on the test program's "Ok" button (its pressed look), and
//   - a key of the window move loop (the window moved by a pixel: a full redraw),
// 1,000 events each run, on a window of SDL's dummy video driver (no display, the
// same conversion and copy as on a display without a GPU). The median and the 99th
// percentile of each run are its counters; the program runs from the folder of the
// run-time files (COLOR.DAT, PCOL.DAT, the fonts), as the test program does.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/initialize.h"
#include "app/pointer.h"
#include "app/testrun.h"
#include "bevel/window.h"
#include "kit/test_support.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kEvents = 1000;

// The events the next run feeds, and what it measured.
struct Feed {
  std::vector<SDL_Event> events;
  std::vector<bool> timed;  // whether the presentation after event i counts
  size_t next = 0;
  bool pending = false;
  Clock::time_point arrived;
  std::vector<double> latencies_us;

  void start() {
    events.clear();
    timed.clear();
    next = 0;
    pending = false;
    latencies_us.clear();
  }
  void add(const SDL_Event& e, bool time_it) {
    events.push_back(e);
    timed.push_back(time_it);
  }
};
Feed feed;

// The sdl driver with a watch around its waits: a program asks for input only once
// it has drawn what the last event caused, so the presentation that opens the wait
// is the one that shows the effect. Then the next event arrives.
class TimedDriver final : public bevel::kit::Driver {
 public:
  explicit TimedDriver(std::unique_ptr<bevel::kit::Driver> sdl) : sdl_(std::move(sdl)) {}
  const char* name() const override { return "sdl (timed)"; }
  bool open(const GrFrame& frame, std::string* error) override { return sdl_->open(frame, error); }
  void close() override { sdl_->close(); }
  bool has_mouse() override { return true; }
  void present() override { sdl_->present(); }
  void palette_changed() override { sdl_->palette_changed(); }
  void pump(int timeout_ms) override {
    sdl_->present();
    if (feed.pending) {
      feed.latencies_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - feed.arrived).count());
      feed.pending = false;
    }
    // Events come only to a wait: a poll (timeout 0) is the kit or the program
    // looking whether anything is there, often to throw it away.
    if (timeout_ms != 0 && feed.next < feed.events.size()) {
      SDL_Event e = feed.events[feed.next];
      feed.pending = feed.timed[feed.next];
      ++feed.next;
      feed.arrived = Clock::now();
      SDL_PushEvent(&e);
    }
    sdl_->pump(timeout_ms);
  }

 private:
  std::unique_ptr<bevel::kit::Driver> sdl_;
};

std::string driver_error;

// The toolkit enters graphics mode while the program's statics are made (its colour
// table), so the timed driver must be in place before them.
struct TimedDriverInstaller {
  TimedDriverInstaller() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("BEVEL_DRIVER", "memory", 1);
    unsetenv("BEVEL_INPUT");
    unsetenv("BEVEL_SHOT");
    bevel::kit::DriverOptions options;
    options.name = "sdl";
    const bevel::kit::DriverEntry* sdl = bevel::kit::find_driver("sdl");
    auto driver = sdl != nullptr ? sdl->create(options, &driver_error) : nullptr;
    if (driver == nullptr) {
      if (driver_error.empty()) driver_error = "this build has no sdl driver";
      return;
    }
    bevel::kit::kit_use_driver(std::make_unique<TimedDriver>(std::move(driver)));
  }
};
__attribute__((init_priority(101))) TimedDriverInstaller installer;

SDL_Event button_event(bool down, int x, int y) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event text_event(char c) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.text[0] = c;
  return e;
}

SDL_Event escape_event() {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_ESCAPE;
  e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
  return e;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
  return v[i];
}

bool ready(benchmark::State& state) {
  if (!driver_error.empty()) {
    std::fprintf(stderr, "bevel-bench-latency: no sdl driver: %s\n", driver_error.c_str());
    state.SkipWithError("no sdl driver (see stderr)");
    return false;
  }
  static const int initialized = initialize();
  if (initialized != 1) {
    std::fprintf(stderr, "bevel-bench-latency: cannot open COLOR.DAT and PCOL.DAT: run from the data folder\n");
    state.SkipWithError("no run-time files (see stderr)");
    return false;
  }
  return true;
}

void report(benchmark::State& state) {
  if (feed.latencies_us.size() != kEvents) {
    state.SkipWithError(("measured " + std::to_string(feed.latencies_us.size()) + " events, not 1000").c_str());
    return;
  }
  state.counters["median_us"] = percentile(feed.latencies_us, 0.5);
  state.counters["p99_us"] = percentile(feed.latencies_us, 0.99);
  state.counters["events"] = double(feed.latencies_us.size());
}

// The test program's window and buttons, pressed on "Ok" as its test run reads them.
void BM_press_ok(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    Pointer pointer;  // the test program's mouse set-up: presses end a wait, keys do not
    TestScene scene;
    feed.start();
    for (int i = 0; i < kEvents; ++i) {
      feed.add(button_event(true, 150, 150), true);
      feed.add(button_event(false, 150, 150), false);
    }
    for (int i = 0; i < kEvents; ++i) {
      MouseGetEvent(M_BUTTON_DOWN, &pointer.event);
      scene.buttons().press(pointer.event.x, pointer.event.y);
    }
  }
  report(state);
}

// A window moved a pixel right and back by the move loop's keys: every key clears the
// screen and draws the window again.
void BM_move_window(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    Window window("Move");
    window.cdraw();
    feed.start();
    for (int i = 0; i < kEvents; ++i) feed.add(text_event(i % 2 == 0 ? 'w' : 'e'), true);
    feed.add(escape_event(), false);
    window.move();
  }
  report(state);
}

BENCHMARK(BM_press_ok)->Name("input to pixels/press Ok 640x480x256")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_move_window)
    ->Name("input to pixels/window move key 640x480x256")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
