// The console driver's manners on a virtual terminal.
#include "kit/drivers/console/console_vt.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <dirent.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace bevel::kit {
namespace {

constexpr int kTtyMajor = 4;  // virtual terminals are minors 1..63 of it
constexpr int kMaxVt = 63;
constexpr int kSignals = _NSIG;  // signal numbers are below it

class TtyCalls final : public VtCalls {
 public:
  TtyCalls(int fd, std::string name, bool show = false) : fd_(fd), name_(std::move(name)), show_(show) {
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) == kTtyMajor) number_ = int(minor(st.st_rdev));
  }
  ~TtyCalls() override { ::close(fd_); }
  int get_kd_mode(int* mode) override { return ioctl(fd_, KDGETMODE, mode); }
  int set_kd_mode(int mode) override { return ioctl(fd_, KDSETMODE, mode); }
  int get_kb_mode(int* mode) override { return ioctl(fd_, KDGKBMODE, mode); }
  int set_kb_mode(int mode) override { return ioctl(fd_, KDSKBMODE, mode); }
  int get_vt_mode(vt_mode* mode) override { return ioctl(fd_, VT_GETMODE, mode); }
  int set_vt_mode(const vt_mode& mode) override { return ioctl(fd_, VT_SETMODE, &mode); }
  int release_display(int answer) override { return ioctl(fd_, VT_RELDISP, answer); }
  int activate(int vt) override { return ioctl(fd_, VT_ACTIVATE, vt); }
  int flush_input() override { return tcflush(fd_, TCIFLUSH); }
  int get_state(vt_stat* state) override { return ioctl(fd_, VT_GETSTATE, state); }
  int number() const override { return number_; }
  bool show_when_taken() const override { return show_; }
  std::string name() const override { return name_; }

 private:
  int fd_;
  std::string name_;
  bool show_;
  int number_ = 0;
};

// Whether the default action of `sig` ends the process (with or without a core).
// The signals that stop, continue or are ignored by default are left alone, and so
// are the C library's own real-time signals below SIGRTMIN.
bool ends_by_default(int sig) {
  switch (sig) {
    case SIGKILL: case SIGSTOP: case SIGCHLD: case SIGCONT: case SIGURG: case SIGWINCH:
    case SIGTSTP: case SIGTTIN: case SIGTTOU:
      return false;
    default:
      return sig >= 1 && sig < kSignals && (sig < 32 || (sig >= SIGRTMIN && sig <= SIGRTMAX));
  }
}

// The state to give back, reachable from the signal handlers: the one terminal the
// process holds. Written before the handlers are set and cleared after they are
// taken down, so a handler sees either nothing or a whole record.
struct Saved {
  VtCalls* calls = nullptr;
  int kd_mode = KD_TEXT;
  int kb_mode = K_XLATE;
  vt_mode vt{};
  int shown = 0;         // the terminal shown when taken (vt=N), else 0
  int shown_before = 0;  // the one that showed before, to show again; else 0
  struct sigaction old[kSignals] = {};  // what each signal did before
  bool ours[kSignals] = {};             // the driver's handler was set for it
  int wake_fd = -1;
};
// Constant-initialised: a program's static constructors may open the display (and
// take the terminal) before this file's dynamic initialisers would have run.
constinit Saved g_saved;
constinit std::atomic<bool> g_given_back{true};
constinit volatile sig_atomic_t g_request = 0;  // 0, or the last switch signal

// Async-signal-safe: ioctls only, and once.
void restore_terminal() {
  if (g_given_back.exchange(true)) return;
  VtCalls* calls = g_saved.calls;
  calls->set_vt_mode(g_saved.vt);
  calls->set_kb_mode(g_saved.kb_mode);
  calls->set_kd_mode(g_saved.kd_mode);
  calls->flush_input();
  // The terminal that showed before the run shows again, unless another has been
  // shown since, or it has gone. VT_GETSTATE knows terminals 1..15 (open ones); the
  // first is never given up, and one above 15 is taken to be still there.
  const int before = g_saved.shown_before;
  vt_stat state{};
  if (before > 0 && calls->get_state(&state) == 0 && state.v_active == g_saved.shown &&
      (before == 1 || before > 15 || (state.v_state & (1u << before)) != 0)) {
    calls->activate(before);
  }
}

bool is_handler(const struct sigaction& a) { return a.sa_handler != SIG_DFL && a.sa_handler != SIG_IGN; }

// A fault the kernel raised at an instruction: returning from the handler runs it
// again, so the fault comes back at once.
bool synchronous_fault(int sig, const siginfo_t* info) {
  const bool fault = sig == SIGSEGV || sig == SIGBUS || sig == SIGILL || sig == SIGFPE || sig == SIGTRAP ||
                     sig == SIGSYS;
  return fault && info != nullptr && info->si_code > 0;
}

bool pending(int sig) {
  sigset_t set;
  return sigpending(&set) == 0 && sigismember(&set, sig) == 1;
}

void on_end_signal(int sig, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  struct sigaction& old = g_saved.old[sig];
  if (is_handler(old)) {
    // The program's own handler first.
    const struct sigaction theirs = old;
    if (theirs.sa_flags & SA_RESETHAND) old.sa_handler = SIG_DFL, old.sa_flags &= ~SA_SIGINFO;
    if (theirs.sa_flags & SA_SIGINFO) {
      theirs.sa_sigaction(sig, info, context);
    } else {
      theirs.sa_handler(sig);
    }
    struct sigaction now {};
    sigaction(sig, nullptr, &now);
    if (now.sa_handler != SIG_DFL) {
      // Handled: the program goes on, in graphics mode.
      errno = saved_errno;
      return;
    }
    // It set the default action back: the end comes when this returns if it raised
    // the signal again (or the fault repeats); else at the signal's next coming,
    // which must still give the terminal back first.
    if (pending(sig) || synchronous_fault(sig, info)) {
      restore_terminal();
    } else {
      old = now;
      struct sigaction again {};
      again.sa_sigaction = on_end_signal;
      again.sa_flags = SA_SIGINFO;
      sigemptyset(&again.sa_mask);
      sigaction(sig, &again, nullptr);
    }
    errno = saved_errno;
    return;
  }
  restore_terminal();
  // The default action (end, dump core) as soon as this handler returns.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  raise(sig);
  errno = saved_errno;
}

void on_switch_signal(int sig) {
  const int saved_errno = errno;
  g_request = sig;
  const char byte = 1;
  if (g_saved.wake_fd >= 0) (void)!write(g_saved.wake_fd, &byte, 1);
  errno = saved_errno;
}

bool is_vt(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  if (major(st.st_rdev) != kTtyMajor || minor(st.st_rdev) < 1 || minor(st.st_rdev) > kMaxVt) return false;
  int mode = 0;
  return ioctl(fd, KDGETMODE, &mode) == 0;
}

std::string open_failure(const std::string& path, int err) {
  std::string line = "cannot open " + path + ": " + std::strerror(err);
  if (err == EACCES || err == EPERM) line += " (run as root, or join the tty group)";
  return line;
}

std::unique_ptr<VtCalls> open_numbered(int vt, std::string* error, bool show = false) {
  const std::string path = "/dev/tty" + std::to_string(vt);
  // Not as the controlling terminal: a service keeps the session it has.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *error = open_failure(path, errno);
    return nullptr;
  }
  if (!is_vt(fd)) {
    ::close(fd);
    *error = path + " is not a virtual terminal";
    return nullptr;
  }
  return std::make_unique<TtyCalls>(fd, path, show);
}

// The parts of /proc/PID/stat a holder is looked for by.
struct ProcStat {
  char state = '?';
  pid_t ppid = 0;
  unsigned tty = 0;  // the controlling terminal's device number, 0 for none
  bool kernel = false;  // a kernel thread: it holds no files
  std::string command;
};
constexpr unsigned long long kKernelThread = 0x00200000;  // PF_KTHREAD of the stat's flags

bool read_stat(const std::string& root, pid_t pid, ProcStat* out) {
  std::ifstream f(root + "/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // "PID (COMMAND) STATE PPID PGRP SESSION TTY_NR ...": the command may hold spaces
  // and parentheses, so it ends at the last ')'.
  const size_t open = text.find('('), close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  out->command = text.substr(open + 1, close - open - 1);
  std::istringstream rest(text.substr(close + 1));
  long long ppid = 0, pgrp = 0, session = 0, tty = 0, tpgid = 0;
  unsigned long long flags = 0;
  if (!(rest >> out->state >> ppid >> pgrp >> session >> tty >> tpgid >> flags)) return false;
  out->ppid = pid_t(ppid);
  out->tty = unsigned(tty);
  out->kernel = (flags & kKernelThread) != 0;
  return true;
}

// Whether a process catches or blocks `sig` (SigCgt, SigBlk of /proc/PID/status);
// true when that cannot be read.
bool may_take_signal(const std::string& root, pid_t pid, int sig) {
  std::ifstream f(root + "/" + std::to_string(pid) + "/status");
  if (!f) return true;
  bool seen = false, takes = false;
  for (std::string line; std::getline(f, line);) {
    if (!line.starts_with("SigCgt:") && !line.starts_with("SigBlk:")) continue;
    seen = true;
    const unsigned long long mask = std::strtoull(line.c_str() + 7, nullptr, 16);
    if (sig >= 1 && sig <= 64 && ((mask >> (sig - 1)) & 1) != 0) takes = true;
  }
  return !seen || takes;
}

// Whether an open file, named by its link under /proc/PID/fd, is the terminal.
bool is_terminal(const std::string& link, int vt) {
  char target[256];
  const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  if (n > 0 && std::string(target, size_t(n)) == "/dev/tty" + std::to_string(vt)) return true;
  struct stat st;
  return stat(link.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == makedev(kTtyMajor, vt);
}

}  // namespace

std::string VtHolder::describe() const { return "pid " + std::to_string(pid) + " (" + command + ")"; }

VtHolder find_vt_holder(const std::string& proc_root, int vt, int relsig, pid_t self) {
  VtHolder result;
  if (vt < 1 || vt > kMaxVt) return result;
  // The process and its ancestors: the shell that started it, and init.
  std::set<pid_t> own;
  for (pid_t p = self; p > 0 && own.insert(p).second;) {
    ProcStat st;
    if (!read_stat(proc_root, p, &st)) break;
    p = st.ppid;
  }
  DIR* dir = opendir(proc_root.c_str());
  if (dir == nullptr) {
    // No process table to look at: nothing can be said of the owner.
    result.found = VtHolder::Found::unknown;
    result.command = "no process table in " + proc_root;
    return result;
  }
  while (dirent* e = readdir(dir)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (pid <= 0 || *end != '\0' || own.contains(pid_t(pid))) continue;
    ProcStat st;
    if (!read_stat(proc_root, pid_t(pid), &st) || st.state == 'Z' || st.state == 'X' || st.kernel) continue;
    if (relsig != 0 && !may_take_signal(proc_root, pid_t(pid), relsig)) continue;
    const bool controlling = st.tty != 0 && major(st.tty) == unsigned(kTtyMajor) && minor(st.tty) == unsigned(vt);
    bool holds = controlling;
    const std::string fds = proc_root + "/" + e->d_name + "/fd";
    if (!holds) {
      DIR* open_files = opendir(fds.c_str());
      if (open_files == nullptr) {
        // Gone meanwhile, or not to be looked into (EACCES: another user's process).
        if (errno != ENOENT && errno != ESRCH && result.found == VtHolder::Found::none) {
          result = VtHolder{VtHolder::Found::unknown, pid_t(pid), st.command};
        }
        continue;
      }
      while (dirent* f = readdir(open_files)) {
        if (f->d_name[0] != '.' && is_terminal(fds + "/" + f->d_name, vt)) {
          holds = true;
          break;
        }
      }
      closedir(open_files);
    }
    if (holds) {
      result = VtHolder{VtHolder::Found::alive, pid_t(pid), st.command};
      break;
    }
  }
  closedir(dir);
  return result;
}

VtHolder VtCalls::holder(int relsig) { return find_vt_holder("/proc", number(), relsig, getpid()); }

int VtCalls::default_kb_mode() {
  int utf8 = 1;  // the kernel's default
  if (FILE* f = std::fopen("/sys/module/vt/parameters/default_utf8", "r")) {
    if (std::fscanf(f, "%d", &utf8) != 1) utf8 = 1;
    std::fclose(f);
  }
  return utf8 != 0 ? K_UNICODE : K_XLATE;
}

std::unique_ptr<VtCalls> open_vt(int vt, std::string* error) {
  if (vt != 0) {
    if (vt < 1 || vt > kMaxVt) {
      *error = "no virtual terminal " + std::to_string(vt) + " (1 to " + std::to_string(kMaxVt) + ")";
      return nullptr;
    }
    // Shown once taken (VtManners::take): the picture shows on the terminal that shows.
    return open_numbered(vt, error, true);
  }
  for (int fd = 0; fd <= 2; ++fd) {
    if (!is_vt(fd)) continue;
    const int own = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (own >= 0) return std::make_unique<TtyCalls>(own, "the virtual terminal of standard input");
  }
  // A service, or a remote shell: the terminal that shows is the one under the
  // picture, and the one whose keyboard must not reach its shell.
  const int console = ::open("/dev/tty0", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (console < 0) {
    *error = open_failure("/dev/tty0", errno);
    return nullptr;
  }
  vt_stat state{};
  const int r = ioctl(console, VT_GETSTATE, &state);
  const int err = errno;
  ::close(console);
  if (r != 0) {
    *error = std::string("cannot ask /dev/tty0 which virtual terminal shows: ") + std::strerror(err);
    return nullptr;
  }
  return open_numbered(state.v_active, error);
}

bool left_dead(int kd_mode, int kb_mode, const vt_mode& vt) {
  return kd_mode != KD_TEXT || kb_mode == K_OFF || kb_mode == K_RAW || kb_mode == K_MEDIUMRAW ||
         vt.mode == VT_PROCESS;
}

int VtManners::release_signal() { return SIGRTMAX - 1; }
int VtManners::acquire_signal() { return SIGRTMAX; }

bool VtManners::take(std::unique_ptr<VtCalls> calls, std::string* error) {
  give_back();
  refused_ = false;
  if (!g_given_back.load()) {
    *error = "the virtual terminal is already held";
    return false;
  }
  Saved& s = g_saved;
  if (calls->get_kd_mode(&s.kd_mode) != 0 || calls->get_kb_mode(&s.kb_mode) != 0 ||
      calls->get_vt_mode(&s.vt) != 0) {
    *error = std::string("cannot read the virtual terminal's modes: ") + std::strerror(errno);
    return false;
  }
  healed_.clear();
  if (left_dead(s.kd_mode, s.kb_mode, s.vt)) {
    const char* state = s.kd_mode != KD_TEXT   ? "in graphics mode"
                        : s.kb_mode == K_OFF    ? "with its keyboard off"
                        : s.kb_mode != K_XLATE && s.kb_mode != K_UNICODE ? "with its keyboard in raw mode"
                                                : "under a program's switching control";
    const VtHolder holder = calls->holder(s.vt.mode == VT_PROCESS ? s.vt.relsig : 0);
    if (holder.found == VtHolder::Found::alive) {
      // A display server, or another run: taking it over would wreck its display and
      // hand its keys to the text console.
      refused_ = true;
      *error = calls->name() + " is " + state + " and held by " + holder.describe() +
               ", which still runs: not taken (end that program, or name a free terminal with vt=N)";
      return false;
    }
    if (holder.found == VtHolder::Found::unknown) {
      // The safe side: a terminal that may be a live program's is left alone.
      refused_ = true;
      const std::string why = holder.pid != 0 ? holder.describe() + "'s open files are not readable" : holder.command;
      *error = calls->name() + " is " + state + ", and whether the program that left it so has ended cannot be told (" +
               why + "): not taken (run as root, or name a free terminal with vt=N)";
      return false;
    }
    // Given back as a fresh console is: a dead state is no state to return to.
    healed_ = calls->name() + " was left " + state +
              " by a program that ended without giving it back: it is given back in text mode, with its keyboard";
    s.kd_mode = KD_TEXT;
    s.kb_mode = calls->default_kb_mode();
    s.vt = vt_mode{};
    s.vt.mode = VT_AUTO;
  }
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
    *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  s.calls = calls.get();
  s.wake_fd = wake_[1];
  g_request = 0;
  calls_ = std::move(calls);

  // The handlers first, so that from the first change on, a signal gives it back.
  const int release = release_signal(), acquire = acquire_signal();
  for (int sig = 1; sig < kSignals; ++sig) {
    s.ours[sig] = false;
    if (sig == release || sig == acquire) {
      struct sigaction action {};
      sigemptyset(&action.sa_mask);
      action.sa_handler = on_switch_signal;
      action.sa_flags = SA_RESTART;
      s.ours[sig] = sigaction(sig, &action, &s.old[sig]) == 0;
      continue;
    }
    if (!ends_by_default(sig) || sigaction(sig, nullptr, &s.old[sig]) != 0) continue;
    // A signal the program ignores (nohup) stays ignored.
    if (s.old[sig].sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_sigaction = on_end_signal;
    // The program's handler runs inside the driver's, as it asked to run.
    action.sa_mask = s.old[sig].sa_mask;
    action.sa_flags = SA_SIGINFO | (s.old[sig].sa_flags & (SA_NODEFER | SA_ONSTACK | SA_RESTART));
    s.ours[sig] = sigaction(sig, &action, nullptr) == 0;
  }
  // A terminal named with vt=N shows from now on. Not waited for: a terminal whose
  // program does not let go would keep the switch waiting for ever.
  s.shown = s.shown_before = 0;
  if (calls_->show_when_taken() && calls_->number() > 0) {
    vt_stat state{};
    if (calls_->get_state(&state) == 0 && state.v_active != calls_->number()) s.shown_before = state.v_active;
    s.shown = calls_->number();
  }
  g_given_back.store(false);
  if (s.shown > 0) calls_->activate(s.shown);

  vt_mode process = s.vt;
  process.mode = VT_PROCESS;
  process.relsig = short(release);
  process.acqsig = short(acquire);
  process.frsig = 0;
  if (calls_->set_vt_mode(process) != 0 || calls_->set_kd_mode(KD_GRAPHICS) != 0) {
    *error = std::string("cannot set the virtual terminal to graphics: ") + std::strerror(errno);
    give_back();
    return false;
  }
  // K_OFF drops every key; kernels without it still keep keys off the terminal's
  // text in K_MEDIUMRAW.
  if (calls_->set_kb_mode(K_OFF) != 0 && calls_->set_kb_mode(K_MEDIUMRAW) != 0) {
    *error = std::string("cannot mute the virtual terminal's keyboard: ") + std::strerror(errno);
    give_back();
    return false;
  }
  return true;
}

void VtManners::give_back() {
  if (calls_ == nullptr) return;
  restore_terminal();
  Saved& s = g_saved;
  for (int sig = 1; sig < kSignals; ++sig) {
    if (!s.ours[sig]) continue;
    s.ours[sig] = false;
    // A handler the program set since stays.
    struct sigaction now {};
    if (sigaction(sig, nullptr, &now) != 0) continue;
    const bool still_ours = (now.sa_flags & SA_SIGINFO) ? now.sa_sigaction == on_end_signal
                                                        : now.sa_handler == on_switch_signal;
    if (still_ours) sigaction(sig, &s.old[sig], nullptr);
  }
  s.wake_fd = -1;
  s.calls = nullptr;
  calls_.reset();
  for (int& fd : wake_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

VtManners::Request VtManners::take_request() {
  char buf[64];
  while (wake_[0] >= 0 && read(wake_[0], buf, sizeof buf) > 0) {
  }
  const int sig = g_request;
  g_request = 0;
  if (sig == release_signal()) return Request::release;
  if (sig == acquire_signal()) return Request::acquire;
  return Request::none;
}

void VtManners::allow_release() {
  if (calls_ != nullptr) calls_->release_display(1);
}

void VtManners::acknowledge_acquire() {
  if (calls_ != nullptr) calls_->release_display(VT_ACKACQ);
}

void VtManners::switch_to(int vt) {
  if (calls_ != nullptr) calls_->activate(vt);
}

}  // namespace bevel::kit
