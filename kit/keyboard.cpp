// The keyboard queue and the console key calls.
#include <cstdio>

#include "kit/input.h"
#include "kit/screen.h"

namespace bevel::kit {

bool queue_key(int key, int kbstat, int32_t time) {
  Input& in = input();
  MouseEvent e{M_KEYPRESS, in.mouse_x, in.mouse_y, in.buttons, key, kbstat, time};
  in.time = time;
  // The order number is taken before the push is tried, so a dropped key still uses one up.
  if (in.keys.push({e, in.next_order++})) return true;
  if (!in.reported_lost_keys) {
    in.reported_lost_keys = true;
    std::fprintf(stderr, "bevel: keyboard queue full (%d keys): further keys are dropped\n", KEY_QUEUE_SIZE);
  }
  return false;
}

void kit_post_key(int key, int kbstat, int32_t time) {
  // Stored before queuing, so a later GrQueueKey, which has no such argument, passes on this
  // value.
  input().kbstat = kbstat;
  queue_key(key, kbstat, time);
}

}  // namespace bevel::kit

using namespace bevel::kit;

int getkey() {
  Input& in = input();
  while (in.keys.empty()) driver().pump(-1);
  return in.keys.pop().event.key;
}

int getch() { return getkey(); }

int kbhit() {
  Input& in = input();
  if (in.keys.empty()) driver().pump(0);
  return in.keys.empty() ? 0 : 1;
}

bool GrQueueKey(int key) { return queue_key(key, input().kbstat, input().time); }
