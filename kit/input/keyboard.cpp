// The keyboard queue and the console key calls.
#include <cstdio>

#include "kit/input/input.h"
#include "kit/core/screen.h"

namespace bevel::kit {

bool queue_key(int key, int kbstat, int32_t time, bool from_driver) {
  Input& in = input();
  MouseEvent e{M_KEYPRESS, in.mouse_x, in.mouse_y, in.buttons, key, kbstat, time};
  in.time = time;
  // The counter is shared with the mouse queue, so order can be compared between the two. A
  // refused key still uses up a number; the gap does no harm because only the sequence matters.
  if (in.keys.push({e, from_driver, in.next_order++})) return true;
  if (!in.reported_lost_keys) {
    in.reported_lost_keys = true;
    std::fprintf(stderr, "bevel: keyboard queue full (%d keys): further keys are dropped\n", KEY_QUEUE_SIZE);
  }
  return false;
}

void kit_post_key(int key, int kbstat, int32_t time) {
  // Stored even if the queue refuses the key, since later mouse events and GrQueueKey copy this
  // state.
  input().kbstat = kbstat;
  queue_key(key, kbstat, time, true);
}

}  // namespace bevel::kit

using namespace bevel::kit;

int getkey() {
  Input& in = input();
  if (in.keys.empty()) pump_driver(-1);
  // Nothing draws between these waits: the film has seen the frame they present.
  while (in.keys.empty()) wait_driver();
  const QueuedEvent q = in.keys.pop();
  taken(q);
  return q.event.key;
}

int getch() { return getkey(); }

bool bevel::key_pending() {
  Input& in = input();
  if (in.keys.empty()) pump_driver(0);
  return !in.keys.empty();
}

int kbhit() { return bevel::key_pending() ? 1 : 0; }

// from_driver is false, so taken() leaves the key out of a recording.
bool GrQueueKey(int key) { return queue_key(key, input().kbstat, input().time, false); }
