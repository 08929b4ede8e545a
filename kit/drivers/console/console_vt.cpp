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

#include <atomic>
#include <cerrno>
#include <cstring>

namespace bevel::kit {
namespace {

constexpr int kTtyMajor = 4;  // virtual terminals are minors 1..63 of it
constexpr int kRestoreSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGSEGV, SIGABRT, SIGBUS};
constexpr int kSwitchSignals[] = {VtManners::kReleaseSignal, VtManners::kAcquireSignal};
static_assert(VtManners::kReleaseSignal == SIGUSR1 && VtManners::kAcquireSignal == SIGUSR2);

class TtyCalls final : public VtCalls {
 public:
  explicit TtyCalls(int fd) : fd_(fd) {}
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

 private:
  int fd_;
};

// The state to give back, reachable from the signal handlers: the one terminal the
// process holds. Written before the handlers are set and cleared after they are
// taken down, so a handler sees either nothing or a whole record.
struct Saved {
  VtCalls* calls = nullptr;
  int kd_mode = KD_TEXT;
  int kb_mode = K_XLATE;
  vt_mode vt{};
  struct sigaction restore_old[std::size(kRestoreSignals)] = {};
  struct sigaction switch_old[std::size(kSwitchSignals)] = {};
  bool restore_set[std::size(kRestoreSignals)] = {};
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
}

void on_fatal_signal(int sig) {
  const int saved_errno = errno;
  restore_terminal();
  // The signal's own action (the program's, or the default: end, dump core) runs
  // as soon as this handler returns.
  for (size_t i = 0; i < std::size(kRestoreSignals); ++i) {
    if (kRestoreSignals[i] == sig) sigaction(sig, &g_saved.restore_old[i], nullptr);
  }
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
  if (major(st.st_rdev) != kTtyMajor || minor(st.st_rdev) < 1 || minor(st.st_rdev) > 63) return false;
  int mode = 0;
  return ioctl(fd, KDGETMODE, &mode) == 0;
}

}  // namespace

std::unique_ptr<VtCalls> open_own_vt() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (!is_vt(fd)) continue;
    const int own = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (own >= 0) return std::make_unique<TtyCalls>(own);
  }
  return nullptr;
}

bool VtManners::take(std::unique_ptr<VtCalls> calls, std::string* error) {
  give_back();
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
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
    *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  s.calls = calls.get();
  s.wake_fd = wake_[1];
  g_request = 0;
  calls_ = std::move(calls);

  // The handlers first, so that from the first change on, a signal gives it back.
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = on_fatal_signal;
  for (size_t i = 0; i < std::size(kRestoreSignals); ++i) {
    sigaction(kRestoreSignals[i], nullptr, &s.restore_old[i]);
    // A signal the program ignores (nohup) stays ignored.
    s.restore_set[i] = s.restore_old[i].sa_handler != SIG_IGN;
    if (s.restore_set[i]) sigaction(kRestoreSignals[i], &action, nullptr);
  }
  action.sa_handler = on_switch_signal;
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kSwitchSignals); ++i) sigaction(kSwitchSignals[i], &action, &s.switch_old[i]);
  g_given_back.store(false);

  vt_mode process = s.vt;
  process.mode = VT_PROCESS;
  process.relsig = kReleaseSignal;
  process.acqsig = kAcquireSignal;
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
  for (size_t i = 0; i < std::size(kRestoreSignals); ++i) {
    if (s.restore_set[i]) sigaction(kRestoreSignals[i], &s.restore_old[i], nullptr);
    s.restore_set[i] = false;
  }
  for (size_t i = 0; i < std::size(kSwitchSignals); ++i) sigaction(kSwitchSignals[i], &s.switch_old[i], nullptr);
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
  if (sig == kReleaseSignal) return Request::release;
  if (sig == kAcquireSignal) return Request::acquire;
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
