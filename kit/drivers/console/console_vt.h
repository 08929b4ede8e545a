// The console driver's manners on a virtual terminal: the console in graphics mode
// with its keyboard muted while the picture shows, everything given back at exit, on
// SIGINT, SIGTERM and SIGHUP and on a crash (SIGSEGV, SIGABRT, SIGBUS: given back,
// then the signal raised again), and VT switches (Ctrl+Alt+Fn) asked of the driver
// through signals it answers when it has let go of the display.
//
// The console calls sit behind VtCalls, so that tests can record them.
#pragma once

#include <linux/vt.h>

#include <memory>
#include <string>

namespace bevel::kit {

// The ioctls on a virtual terminal. Each returns 0, or -1 with errno set. They are
// called from signal handlers too, so an implementation must be async-signal-safe.
class VtCalls {
 public:
  virtual ~VtCalls() = default;
  virtual int get_kd_mode(int* mode) = 0;  // KDGETMODE
  virtual int set_kd_mode(int mode) = 0;   // KDSETMODE
  virtual int get_kb_mode(int* mode) = 0;  // KDGKBMODE
  virtual int set_kb_mode(int mode) = 0;   // KDSKBMODE
  virtual int get_vt_mode(vt_mode* mode) = 0;        // VT_GETMODE
  virtual int set_vt_mode(const vt_mode& mode) = 0;  // VT_SETMODE
  virtual int release_display(int answer) = 0;       // VT_RELDISP
  virtual int activate(int vt) = 0;                  // VT_ACTIVATE
  virtual int flush_input() = 0;                     // drops keys queued on the terminal
};

// The virtual terminal of the process (its standard input, output or error), or null
// when none of them is one (a pseudo-terminal, a pipe).
std::unique_ptr<VtCalls> open_own_vt();

class VtManners {
 public:
  // The signals that ask the driver to let go of the display and to take it back.
  static constexpr int kReleaseSignal = 10;  // SIGUSR1
  static constexpr int kAcquireSignal = 12;  // SIGUSR2

  VtManners() = default;
  ~VtManners() { give_back(); }
  VtManners(const VtManners&) = delete;
  VtManners& operator=(const VtManners&) = delete;

  // Saves the terminal's modes, sets graphics mode, mutes the keyboard, asks for
  // VT switches by signal and sets the handlers that give it all back. One VtManners
  // holds a terminal at a time in a process. false with *error when the terminal
  // refuses (nothing is changed then).
  bool take(std::unique_ptr<VtCalls> calls, std::string* error);

  // Gives the terminal back as it was; nothing when not taken.
  void give_back();

  bool taken() const { return calls_ != nullptr; }

  // Readable when a switch request came; take_request() empties it.
  int wake_fd() const { return wake_[0]; }
  enum class Request { none, release, acquire };
  Request take_request();

  // Answers a release request once the display and the devices are let go, and an
  // acquire request before taking them back.
  void allow_release();
  void acknowledge_acquire();

  // Ctrl+Alt+Fn.
  void switch_to(int vt);

 private:
  std::unique_ptr<VtCalls> calls_;
  int wake_[2] = {-1, -1};
};

}  // namespace bevel::kit
