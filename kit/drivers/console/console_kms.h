// The console driver's display: a KMS output through libdrm. The first connected
// output of the first card that has one (or the one named), in its preferred mode,
// showing one of two dumb XRGB8888 buffers: page flips between them where the
// device takes them, else one buffer updated in place with dirty rectangles. The
// pointer goes on the cursor plane where there is one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/drivers/console/console_picture.h"

struct _drmModeCrtc;
struct _drmModeModeInfo;

namespace bevel::kit {

// The display cards among the names of /dev/dri's entries ("card0", "card12"), as
// paths in the order of their numbers; render nodes and other names left out.
std::vector<std::string> card_nodes(const std::vector<std::string>& names);

// Whether a page flip refused with this errno means the device cannot flip at all
// (then pictures go up in place); other refusals (EBUSY: one still under way, EACCES:
// the display is not ours for a moment) leave flips on.
bool flip_error_is_final(int err);

// Whether a kernel uevent (NUL-separated KEY=VALUE lines after the header) tells of a
// display being plugged or unplugged, or its modes changing, on `card` ("card0").
bool is_display_hotplug(const char* message, size_t length, const std::string& card);

class KmsOutput {
 public:
  KmsOutput() = default;
  ~KmsOutput() { close(); }
  KmsOutput(const KmsOutput&) = delete;
  KmsOutput& operator=(const KmsOutput&) = delete;

  // Opens the output and shows a black picture on it: every card of /dev/dri is
  // looked at in turn, and the first with a connected output (the one `output`
  // names: "Virtual-1", "HDMI-A-1"; empty: any) and a CRTC for it is taken. false
  // with *error as one line naming the device and, when it is a matter of
  // permissions, what is missing.
  bool open(const std::string& output, std::string* error);
  // Shows what the console showed before, and lets go of the device.
  void close();
  bool is_open() const { return fd_ >= 0; }

  // Whether a card with a connected output opens (the default choice asks).
  static bool available();

  int fd() const { return fd_; }
  int width() const { return width_; }
  int height() const { return height_; }
  const std::string& output_name() const { return output_name_; }
  const std::string& path() const { return path_; }
  // Which card was taken and why, the cards skipped before it too (for verbose).
  const std::string& choice() const { return choice_; }
  // Whether pictures go up by page flips (else: in place, with dirty rectangles).
  bool flips() const { return flips_; }

  // The buffer to draw the next picture into (waiting for a flip still under way),
  // and its index. With one buffer it is the one on the screen.
  int draw_index();
  Target target(int index) const;
  int buffer_count() const { return flips_ ? 2 : 1; }
  // The buffer on the screen (or on its way there).
  int front() const { return front_; }

  // Puts buffer `index` on the screen; rows [first, first + count) of the screen
  // changed (used by dirty-rectangle updates).
  void show(int index, int first, int count);

  // Reads the device's events (flip completions). For when fd() is readable.
  void dispatch();

  // Displays plugged and unplugged: readable when the kernel tells of one (-1: it
  // cannot be told). read_hotplug() looks at the output again and says what became of
  // it: resized (a new preferred mode: the buffers are new and black), back (shown
  // again as it was) or gone (nothing to show on for now).
  int hotplug_fd() const { return uevent_fd_; }
  enum class Hotplug { nothing, resized, back, gone };
  Hotplug read_hotplug();

  // The cursor plane: side x side ARGB8888 pixels, 0 when there is none.
  int cursor_side() const { return cursor_side_; }
  // false when the plane refuses the image: then there is no cursor plane after all.
  bool set_cursor(const uint32_t* argb);
  void hide_cursor();
  void move_cursor(int x, int y);

  // VT switches: lets go of the display, and takes it back showing the same buffer.
  void release();
  bool acquire();

 private:
  struct Buffer {
    uint32_t handle = 0, fb = 0, pitch = 0;
    uint64_t size = 0;
    uint8_t* map = nullptr;
  };
  bool make_buffer(Buffer* b, int w, int h, bool framebuffer, std::string* error);
  void free_buffer(Buffer* b);
  bool set_crtc(int index);
  bool make_buffers(std::string* error);
  void wait_for_flip();

  int fd_ = -1;
  std::string path_;
  std::string choice_;
  std::string output_name_;
  uint32_t connector_ = 0, crtc_ = 0;
  _drmModeModeInfo* mode_ = nullptr;  // the preferred mode, ours
  _drmModeCrtc* saved_crtc_ = nullptr;  // the CRTC as the console had it
  int width_ = 0, height_ = 0;
  Buffer buffers_[2];
  Buffer cursor_;
  int cursor_side_ = 0;
  bool cursor_shown_ = false;
  bool flips_ = true;
  bool flip_pending_ = false;
  int front_ = 0;
  int uevent_fd_ = -1;
  bool connected_ = true;
};

}  // namespace bevel::kit
