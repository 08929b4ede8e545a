// The kit's input state: the pointer, the mouse event queue and the keyboard queue,
// shared by the mouse, keyboard and cursor sources.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "bevel/detail/kit.h"

namespace bevel::kit {

// A bounded first-in first-out ring. Every entry carries the order in which it
// arrived, so a wait that takes from both queues takes events in arrival order.
template <typename T, int N>
class Ring {
 public:
  bool full() const { return count_ == N; }
  bool empty() const { return count_ == 0; }
  int size() const { return count_; }
  void clear() { head_ = count_ = 0; }
  bool push(const T& v) {
    if (full()) return false;
    items_[(head_ + count_) % N] = v;
    ++count_;
    return true;
  }
  const T& front() const { return items_[head_]; }
  T& back() { return items_[(head_ + count_ - 1) % N]; }
  T pop() {
    T v = items_[head_];
    head_ = (head_ + 1) % N;
    --count_;
    return v;
  }

 private:
  std::array<T, N> items_{};
  int head_ = 0, count_ = 0;
};

struct QueuedEvent {
  MouseEvent event;
  bool from_driver;  // posted by the driver (kit_post_*), not queued by the program (in MouseEvent's padding)
  uint64_t order;
};
static_assert(sizeof(QueuedEvent) == 40, "the queues stay as small as before the origin was kept");

constexpr int KEY_QUEUE_SIZE = 256;

struct Input {
  // Mouse set-up.
  bool detect_asked = false;
  bool detected = false;
  bool initialised = false;
  bool keys_enabled = true;
  bool mouse_enabled = true;
  // Pointer.
  bool displayed = false;  // MouseDisplayCursor until MouseEraseCursor
  bool hidden = false;     // taken off by a cursor block
  bool frozen = false;     // a cursor block stops it following the mouse
  bool check = false;      // _GrMouseCheck
  int x = 0, y = 0;        // where it is drawn
  int mouse_x = 0, mouse_y = 0;  // where the mouse is (differs while frozen)
  int fg = 0, bg = 0;
  int buttons = 0;
  int kbstat = 0;
  int32_t time = 0;  // the driver's clock at the latest input
  // Queues.
  uint64_t next_order = 0;
  Ring<QueuedEvent, MOUSE_QUEUE_SIZE> events;
  Ring<QueuedEvent, KEY_QUEUE_SIZE> keys;
  int lost_events = 0;
  bool reported_lost_events = false;
  bool reported_lost_keys = false;
  // BEVEL_RECORD is open: every event the program takes from a driver is recorded.
  bool recording = false;
};

static_assert(std::is_trivially_destructible_v<Input>, "used by static destructors at exit");
extern constinit Input g_input;
inline Input& input() { return g_input; }

// Puts a key into the keyboard queue; false (counted, reported once) when full.
bool queue_key(int key, int kbstat, int32_t time, bool from_driver);

// The recorder (kit/input/recorder.cpp). Writes one event the program has just taken.
void record_event(const MouseEvent& e);
// Where the program takes an event from a queue: one test when nothing is recorded.
inline void taken(const QueuedEvent& q) {
  if (input().recording && q.from_driver) [[unlikely]]
    record_event(q.event);
}

}  // namespace bevel::kit
