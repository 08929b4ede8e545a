// The mouse: set-up, the event queue and the wait for an event.
#include <algorithm>
#include <cstdio>

#include "kit/input/input.h"
#include "kit/core/screen.h"

namespace bevel::kit {
namespace {

constexpr int kEventKinds = 0xFF;

void clamp_to_screen(int* x, int* y) {
  const Screen& s = screen();
  int w = s.graphics ? s.frame.width : 1, h = s.graphics ? s.frame.height : 1;
  *x = std::clamp(*x, 0, w - 1);
  *y = std::clamp(*y, 0, h - 1);
}

void move_mouse(int x, int y) {
  Input& in = input();
  clamp_to_screen(&x, &y);
  in.mouse_x = x, in.mouse_y = y;
  if (!in.frozen) in.x = x, in.y = y;
}

void report_lost_event() {
  Input& in = input();
  ++in.lost_events;
  if (in.reported_lost_events) return;
  in.reported_lost_events = true;
  std::fprintf(stderr, "bevel: mouse event queue full (%d events): further events are refused\n", MOUSE_QUEUE_SIZE);
}

// Motion joins a motion event still waiting at the tail: only the latest position
// of a movement matters, and a long drag must not crowd out presses.
bool enqueue(const MouseEvent& e, bool from_driver) {
  Input& in = input();
  if (e.flags == M_MOTION && !in.events.empty() && in.events.back().event.flags == M_MOTION &&
      in.events.back().from_driver == from_driver) {
    in.events.back().event = e;
    return true;
  }
  if (in.events.push({e, from_driver, in.next_order++})) return true;
  report_lost_event();
  return false;
}

int button_kind(int button, bool down) {
  switch (button) {
    case M_LEFT: return down ? M_LEFT_DOWN : M_LEFT_UP;
    case M_RIGHT: return down ? M_RIGHT_DOWN : M_RIGHT_UP;
    case M_MIDDLE: return down ? M_MIDDLE_DOWN : M_MIDDLE_UP;
    default: return 0;
  }
}

// Shows (or, for M_NOPAINT, hides) the pointer for one wait.
class WaitCursor {
 public:
  explicit WaitCursor(int mask) : saved_displayed_(input().displayed), saved_check_(input().check) {
    Input& in = input();
    if (!in.initialised) return;
    bool show = (mask & M_NOPAINT) == 0;
    in.displayed = show;
    in.check = show && !in.hidden && (saved_check_ || !saved_displayed_);
  }
  ~WaitCursor() {
    Input& in = input();
    if (!in.initialised) return;
    in.displayed = saved_displayed_;
    in.check = saved_check_;
  }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  bool saved_displayed_, saved_check_;
};

// The next event a wait may take, in arrival order: the oldest of the mouse queue
// and, while keys are on, the keyboard queue. Null when both are empty.
Ring<QueuedEvent, MOUSE_QUEUE_SIZE>* next_source(Ring<QueuedEvent, KEY_QUEUE_SIZE>** keys) {
  Input& in = input();
  bool have_mouse = !in.events.empty();
  bool have_key = in.keys_enabled && !in.keys.empty();
  *keys = nullptr;
  if (have_key && (!have_mouse || in.keys.front().order < in.events.front().order)) {
    *keys = &in.keys;
    return nullptr;
  }
  return have_mouse ? &in.events : nullptr;
}

// Takes events until one of a kind in `mask` turns up; the others are dropped. Each
// one taken, dropped or not, is recorded: a replay then drops it the same way.
bool take_matching(int mask, MouseEvent* out) {
  Input& in = input();
  for (;;) {
    Ring<QueuedEvent, KEY_QUEUE_SIZE>* keys;
    auto* mouse = next_source(&keys);
    if (keys == nullptr && mouse == nullptr) return false;
    const QueuedEvent q = keys != nullptr ? keys->pop() : mouse->pop();
    taken(q);
    MouseEvent e = q.event;
    if (keys == nullptr && !in.mouse_enabled) continue;
    int kinds = e.flags & mask & kEventKinds;
    if (kinds == 0) continue;
    *out = e;
    out->flags = kinds;
    return true;
  }
}

}  // namespace

constinit Input g_input;

void mouse_take_down() {
  Input& in = input();
  in.initialised = false;
  in.displayed = in.hidden = in.frozen = in.check = false;
  in.buttons = 0;
  in.events.clear();
}

void kit_post_motion(int x, int y, int32_t time) {
  Input& in = input();
  in.time = time;
  move_mouse(x, y);
  if (!in.initialised) return;
  enqueue(MouseEvent{M_MOTION, in.mouse_x, in.mouse_y, in.buttons, 0, in.kbstat, time}, true);
}

void kit_post_button(int x, int y, int button, bool down, int32_t time) {
  Input& in = input();
  in.time = time;
  move_mouse(x, y);
  int kind = button_kind(button, down);
  if (kind == 0) return;
  in.buttons = down ? (in.buttons | button) : (in.buttons & ~button);
  if (!in.initialised) return;
  enqueue(MouseEvent{kind, in.mouse_x, in.mouse_y, in.buttons, 0, in.kbstat, time}, true);
}

}  // namespace bevel::kit

using namespace bevel::kit;

int MouseDetect() {
  Input& in = input();
  if (in.initialised) return 1;
  if (!in.detect_asked) {
    in.detect_asked = true;
    in.detected = driver().has_mouse();
  }
  return in.detected ? 1 : 0;
}

// Events always go through the queue: there is no other way to deliver them.
void MouseEventMode(int) {}

void MouseInit() {
  Input& in = input();
  mouse_take_down();
  in.initialised = true;
  const Screen& s = screen();
  int cx = s.graphics ? s.frame.width / 2 : 0, cy = s.graphics ? s.frame.height / 2 : 0;
  in.mouse_x = in.x = cx;
  in.mouse_y = in.y = cy;
}

void MouseUnInit() { mouse_take_down(); }

void MouseSetColors(int fg, int bg) {
  input().fg = fg;
  input().bg = bg;
}

// The pointer has one shape, the arrow; the other cursor modes draw nothing more.
void MouseSetCursorMode(int) {}

void MouseEventEnable(int enable_keys, int enable_mouse) {
  input().keys_enabled = enable_keys != 0;
  input().mouse_enabled = enable_mouse != 0;
}

void MouseGetEvent(int mask, MouseEvent* event) {
  MouseEvent local{};
  MouseEvent* out = event != nullptr ? event : &local;
  WaitCursor cursor(mask);
  pump_driver(0);
  while (!take_matching(mask, out)) {
    if (mask & M_POLL) {
      *out = MouseEvent{0, input().x, input().y, input().buttons, 0, input().kbstat, input().time};
      return;
    }
    // Nothing has drawn since the presentation above: the film has seen this frame.
    wait_driver();
  }
}

int MousePendingEvent() {
  Input& in = input();
  if (in.events.empty() && !(in.keys_enabled && !in.keys.empty())) pump_driver(0);
  return (!in.events.empty() || (in.keys_enabled && !in.keys.empty())) ? 1 : 0;
}

bool MouseQueueEvent(const MouseEvent* event) {
  if (event == nullptr) return false;
  Input& in = input();
  in.time = event->time;
  if (event->flags == M_KEYPRESS) return queue_key(event->key, event->kbstat, event->time, false);
  move_mouse(event->x, event->y);
  in.buttons = event->buttons;
  MouseEvent e = *event;
  e.x = in.mouse_x, e.y = in.mouse_y;
  return enqueue(e, false);
}

int MouseLostEvents() { return input().lost_events; }
