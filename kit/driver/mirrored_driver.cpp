// A driver and its mirror, presented together: the kit's presentation path is the
// one hook. Every presentation of the display is one of the mirror too, so both show
// the same frame, converted once for both; the mirror's viewers' input wakes the
// display's wait.
#include "kit/driver/mirrored_driver.h"

#include <chrono>
#include <cstring>

#include "kit/drivers/common/frame_rgb.h"
#include "kit/input/input.h"

namespace bevel::kit {
namespace {

int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

class MirroredDriver final : public Driver {
 public:
  MirroredDriver(std::unique_ptr<Driver> shown, std::unique_ptr<Driver> mirror, bool mirror_input)
      : shown_(std::move(shown)), mirror_(std::move(mirror)), mirror_input_(mirror_input) {
    mirror_->set_waker([d = shown_.get()] { d->wake(); });
    // A memory driver with no script gets no input of its own: the viewers are its
    // only source (a headless run watched and clicked from afar), unless they may only
    // watch, when the memory driver ends a wait for input as it always does.
    own_input_ = std::strcmp(shown_->name(), "memory") != 0 || shown_->has_mouse() || !mirror_input_;
  }

  const char* name() const override { return shown_->name(); }

  bool open(const GrFrame& frame, std::string* error) override {
    if (!shown_->open(frame, error)) return false;
    if (mirror_->open(frame, error)) return true;
    *error = "its mirror: " + *error;
    shown_->close();
    return false;
  }

  void close() override {
    mirror_->close();
    shown_->close();
    rgb_.clear();
  }

  bool has_mouse() override { return shown_->has_mouse() || (mirror_input_ && mirror_->has_mouse()); }

  void pump(int timeout_ms) override {
    const uint64_t before = input().posted;
    const int64_t deadline = timeout_ms > 0 ? now_ms() + timeout_ms : 0;
    int wait = timeout_ms;
    for (;;) {
      present();
      mirror_->pump(0);  // what the viewers sent so far
      if (input().posted != before) wait = 0;
      // Either wait ends early when a viewer sends input or joins: the loop then
      // presents (a viewer that joined is shown the frame at once) and takes it.
      if (own_input_) {
        shown_->pump(wait);
      } else {
        mirror_->pump(wait);
      }
      // A signal asking the program to end ends the wait, as it ends either one's.
      if (wait == 0 || input().posted != before || kit_stop_requested()) return;
      if (timeout_ms > 0 && (wait = int(deadline - now_ms())) <= 0) return;
    }
  }

  // One conversion for both where either shows 0x00RRGGBB pixels now; none where
  // neither does (a memory driver's mirror with nobody watching costs nothing).
  void present() override {
    const GrFrame* frame = kit_frame();
    if (frame == nullptr || frame->bytes_per_pixel != 1 || !(shown_->wants_rgb() | mirror_->wants_rgb())) {
      shown_->present();
      mirror_->present();
      return;
    }
    rgb_.take(*frame, kit_palette());
    shown_->present_rgb(rgb_);
    mirror_->present_rgb(rgb_);
  }

  void palette_changed() override {
    shown_->palette_changed();
    mirror_->palette_changed();
  }

  void wake() override { shown_->wake(); }

 private:
  std::unique_ptr<Driver> shown_;
  std::unique_ptr<Driver> mirror_;
  bool mirror_input_;
  bool own_input_ = true;
  FrameRgb rgb_;
};

}  // namespace

std::unique_ptr<Driver> make_mirrored_driver(std::unique_ptr<Driver> shown, std::unique_ptr<Driver> mirror,
                                             bool mirror_input) {
  return std::make_unique<MirroredDriver>(std::move(shown), std::move(mirror), mirror_input);
}

}  // namespace bevel::kit
