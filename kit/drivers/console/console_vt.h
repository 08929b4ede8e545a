// The console driver's manners on a virtual terminal: the console in graphics mode
// with its keyboard muted while the picture shows, everything given back at exit and
// on every signal whose default action ends the process, and VT switches
// (Ctrl+Alt+Fn) asked of the driver through signals it answers when it has let go of
// the display.
//
// Signals and the program's own handlers: for each ending signal the handler found
// when the terminal is taken is kept and called first. When it returns and the
// program goes on (the signal was handled), the terminal stays in graphics mode; when
// it has set the signal back to its default action (to end by it), or there was no
// handler, the terminal is given back and the signal's default action follows. A
// handler that ends the process through exit() gives it back too (at exit); one that
// calls _exit() skips it. A handler set after the terminal was taken replaces the
// driver's; it should call the one it replaced (as sigaction hands it over) before
// the process ends. Ignored signals stay ignored.
//
// The two switch signals are the last two real-time signals (SIGRTMAX - 1 and
// SIGRTMAX): SIGUSR1 and SIGUSR2 stay the program's.
//
// The console calls sit behind VtCalls, so that tests can record them.
#pragma once

#include <linux/vt.h>

#include <sys/types.h>

#include <memory>
#include <string>

namespace bevel::kit {

// Who holds a virtual terminal found in graphics mode, or with its keyboard off, or in
// process-controlled switching: whether the program that put it so may still run.
struct VtHolder {
  enum class Found {
    none,     // no other process holds it: its owner has ended
    alive,    // `pid` holds it open (or as its controlling terminal)
    unknown,  // `pid`'s open files are not readable (another user's process)
  };
  Found found = Found::none;
  pid_t pid = 0;
  std::string command;  // the process's name, from its stat
  // "pid 812 (Xorg)"
  std::string describe() const;
};

// Looks through the process table under `proc_root` (/proc) for a process other than
// `self` and its ancestors (the shell that started it holds the terminal too) that
// holds virtual terminal `vt` open, through a file descriptor or as its controlling
// terminal. When the terminal is in process-controlled switching with release signal
// `relsig` (0 otherwise), only a process that catches or blocks that signal can be
// its owner: the others are passed over, readable or not. Ended processes (zombies)
// hold nothing. A holder that is alive wins over one that cannot be looked into.
VtHolder find_vt_holder(const std::string& proc_root, int vt, int relsig, pid_t self);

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
  virtual int get_state(vt_stat* state) = 0;         // VT_GETSTATE: which shows, which exist
  // The terminal's number (1..63), 0 when not known.
  virtual int number() const { return 0; }
  // Whether the terminal is to be shown when taken (it was named with vt=N).
  virtual bool show_when_taken() const { return false; }
  // Who else holds the terminal (find_vt_holder on /proc). Not called from signal
  // handlers.
  virtual VtHolder holder(int relsig);
  // The keyboard mode a fresh console has: K_UNICODE where the consoles start in
  // UTF-8 (the kernel's default), else K_XLATE. Not called from signal handlers.
  virtual int default_kb_mode();
  // The terminal's name, for messages ("/dev/tty1").
  virtual std::string name() const { return "the virtual terminal"; }
};

// The virtual terminal to use: `vt` (1..63) when not 0, shown once taken (and the one
// shown before shown again when it is given back); else the one of the process (its
// standard input, output or error); else the one that shows now (through /dev/tty0).
// Null with *error when there is none to open.
std::unique_ptr<VtCalls> open_vt(int vt, std::string* error);

// Whether a terminal found in these modes was left by a program that ended without
// giving it back: graphics mode, a keyboard off or raw, or process-controlled
// switching (whose owner, were it alive, would not let another program start on it).
bool left_dead(int kd_mode, int kb_mode, const vt_mode& vt);

class VtManners {
 public:
  // The signals that ask the driver to let go of the display and to take it back.
  static int release_signal();
  static int acquire_signal();

  VtManners() = default;
  ~VtManners() { give_back(); }
  VtManners(const VtManners&) = delete;
  VtManners& operator=(const VtManners&) = delete;

  // Saves the terminal's modes, sets graphics mode, mutes the keyboard, asks for
  // VT switches by signal and sets the handlers that give it all back. A terminal
  // found as left_dead says is looked at further (VtCalls::holder): when the program
  // that left it so has ended, it is given back healed (text mode, the default
  // keyboard mode, automatic switching) and healed() says so; when that program may
  // still run (another process holds the terminal, or one that cannot be looked
  // into might), it is not taken, and refused() is true. A terminal named with vt=N
  // is shown once taken, and at the end the one shown before is shown again, if it
  // still exists and the taken one still shows. One VtManners holds a terminal at a
  // time in a process. false with *error when the terminal is refused or refuses
  // (nothing is changed then).
  bool take(std::unique_ptr<VtCalls> calls, std::string* error);

  // Gives the terminal back as it was; nothing when not taken.
  void give_back();

  bool taken() const { return calls_ != nullptr; }
  // One line when the terminal was found left dead by another run, else empty.
  const std::string& healed() const { return healed_; }
  // The last take() left the terminal alone: it belongs to a program that may run.
  bool refused() const { return refused_; }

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
  std::string healed_;
  bool refused_ = false;
  int wake_[2] = {-1, -1};
};

}  // namespace bevel::kit
