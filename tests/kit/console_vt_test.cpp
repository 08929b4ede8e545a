// The console driver's manners on a virtual terminal, with the terminal's calls
// recorded instead of made: each case runs in a child process that takes the
// terminal and then ends as the case says (a signal, a crash, an exit), and the
// parent reads back what was asked of the terminal and how the child ended.
#include <gtest/gtest.h>
#include <linux/kd.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "kit/drivers/console/console_vt.h"

namespace {

using bevel::kit::VtCalls;
using bevel::kit::VtHolder;
using bevel::kit::VtManners;

// Writes one line a call to a pipe: write() only, as a signal handler may.
class Recorder final : public VtCalls {
 public:
  explicit Recorder(int fd, bool refuse_off = false, bool found_dead = false)
      : fd_(fd), refuse_off_(refuse_off), found_dead_(found_dead) {}
  // Who holds the terminal, as VtCalls::holder would find.
  VtHolder holder_found;
  VtHolder holder(int relsig) override {
    line("holder asked", relsig);
    return holder_found;
  }
  // A terminal named with vt=N: its number, and what VT_GETSTATE answers, call by call
  // (the last answer stays).
  int shown = 0;
  std::vector<vt_stat> states;
  size_t next_state = 0;
  int number() const override { return shown; }
  bool show_when_taken() const override { return shown != 0; }
  int get_state(vt_stat* state) override {
    if (states.empty()) return -1;
    *state = states[std::min(next_state++, states.size() - 1)];
    return 0;
  }
  int get_kd_mode(int* mode) override {
    *mode = found_dead_ ? KD_GRAPHICS : KD_TEXT;
    return 0;
  }
  int set_kd_mode(int mode) override { return line("kd", mode); }
  int get_kb_mode(int* mode) override {
    *mode = found_dead_ ? K_OFF : K_UNICODE;
    return 0;
  }
  int set_kb_mode(int mode) override {
    if (refuse_off_ && mode == K_OFF) {
      line("kb refused", mode);
      errno = EINVAL;
      return -1;
    }
    return line("kb", mode);
  }
  int get_vt_mode(vt_mode* mode) override {
    *mode = vt_mode{};
    mode->mode = found_dead_ ? VT_PROCESS : VT_AUTO;
    return 0;
  }
  int set_vt_mode(const vt_mode& mode) override {
    return line(mode.mode == VT_PROCESS ? "vt process" : "vt auto", mode.mode == VT_PROCESS ? mode.relsig : 0);
  }
  int release_display(int answer) override { return line("reldisp", answer); }
  int activate(int vt) override { return line("activate", vt); }
  int flush_input() override { return line("flush", 0); }
  int default_kb_mode() override { return K_XLATE; }

 private:
  int line(const char* what, int n) {
    char buf[64];
    size_t len = 0;
    for (const char* p = what; *p; ++p) buf[len++] = *p;
    buf[len++] = ' ';
    char digits[12];
    int d = 0;
    unsigned v = unsigned(n);
    do {
      digits[d++] = char('0' + v % 10);
      v /= 10;
    } while (v != 0);
    while (d > 0) buf[len++] = digits[--d];
    buf[len++] = '\n';
    (void)!write(fd_, buf, len);
    return 0;
  }
  int fd_;
  bool refuse_off_;
  bool found_dead_;
};

struct Outcome {
  std::vector<std::string> calls;
  int status = 0;
};

// Runs `body` in a child with the recorder's pipe; what it recorded and how it ended.
template <typename Body>
Outcome in_child(Body body) {
  int p[2];
  EXPECT_EQ(pipe(p), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    ::close(p[0]);
    body(p[1]);
    _exit(0);
  }
  ::close(p[1]);
  std::string text;
  char buf[512];
  ssize_t n;
  while ((n = read(p[0], buf, sizeof buf)) > 0) text.append(buf, size_t(n));
  ::close(p[0]);
  Outcome o;
  waitpid(pid, &o.status, 0);
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
    o.calls.push_back(text.substr(start, nl - start));
  }
  return o;
}

const std::vector<std::string> kTaken = {"vt process " + std::to_string(SIGRTMAX - 1), "kd 1", "kb 4"};
const std::vector<std::string> kGivenBack = {"vt auto 0", "kb 3", "kd 0", "flush 0"};

std::vector<std::string> taken_then_given_back() {
  std::vector<std::string> all = kTaken;
  all.insert(all.end(), kGivenBack.begin(), kGivenBack.end());
  return all;
}

void take(VtManners& m, int fd, bool refuse_off = false) {
  std::string error;
  if (!m.take(std::make_unique<Recorder>(fd, refuse_off), &error)) _exit(100);
}

TEST(ConsoleVt, EveryEndingSignalGivesTheTerminalBackThenEndsTheProcess) {
  for (const int sig : {SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2,
                        SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR,
                        SIGSYS, SIGRTMIN, SIGRTMIN + 5}) {
    const Outcome o = in_child([sig](int fd) {
      // The default action is what follows the giving back (a sanitizer's own crash
      // handler would otherwise report instead of the signal ending the child).
      signal(sig, SIG_DFL);
      static VtManners m;
      take(m, fd);
      raise(sig);
      _exit(50);  // not reached: the signal ends the process
    });
    EXPECT_EQ(o.calls, taken_then_given_back()) << strsignal(sig);
    EXPECT_TRUE(WIFSIGNALED(o.status) && WTERMSIG(o.status) == sig) << strsignal(sig) << ": status " << o.status;
  }
}

TEST(ConsoleVt, ARealFaultGivesTheTerminalBackAndStillEndsInTheFault) {
  const Outcome o = in_child([](int fd) {
    signal(SIGSEGV, SIG_DFL);
    static VtManners m;
    take(m, fd);
    // An address no page is mapped at, kept from the compiler so it makes the store.
    volatile uintptr_t address = 16;
    *reinterpret_cast<volatile int*>(address) = 1;
  });
  EXPECT_EQ(o.calls, taken_then_given_back());
  EXPECT_TRUE(WIFSIGNALED(o.status) && WTERMSIG(o.status) == SIGSEGV) << o.status;
}

// The program's own handler runs first; the terminal is given back only when the
// process is about to end.
int g_record_fd = -1;
volatile sig_atomic_t g_handled = 0;

TEST(ConsoleVt, AHandlerThatReturnsKeepsTheTerminalUntilTheProgramEnds) {
  const Outcome o = in_child([](int fd) {
    g_record_fd = fd;
    signal(SIGTERM, [](int) {
      (void)!write(g_record_fd, "program\n", 8);
      g_handled = 1;
    });
    VtManners m;
    take(m, fd);
    raise(SIGTERM);
    if (!g_handled) _exit(20);
    (void)!write(fd, "goes on\n", 8);
    m.give_back();
    // The program's handler is its own again.
    raise(SIGTERM);
    (void)!write(fd, "after\n", 6);
  });
  std::vector<std::string> want = kTaken;
  for (const char* s : {"program", "goes on"}) want.push_back(s);
  want.insert(want.end(), kGivenBack.begin(), kGivenBack.end());
  for (const char* s : {"program", "after"}) want.push_back(s);
  EXPECT_EQ(o.calls, want);
  EXPECT_TRUE(WIFEXITED(o.status) && WEXITSTATUS(o.status) == 0) << o.status;
}

TEST(ConsoleVt, AHandlerThatEndsByExitOrByTheSignalGivesTheTerminalBackAfterIt) {
  // exit() from the handler: the terminal goes back at exit (the holder's static
  // destructor, as the driver's is).
  Outcome o = in_child([](int fd) {
    g_record_fd = fd;
    signal(SIGINT, [](int) {
      (void)!write(g_record_fd, "program\n", 8);
      std::exit(7);
    });
    static VtManners m;
    take(m, fd);
    raise(SIGINT);
    _exit(50);
  });
  std::vector<std::string> want = kTaken;
  want.push_back("program");
  want.insert(want.end(), kGivenBack.begin(), kGivenBack.end());
  EXPECT_EQ(o.calls, want);
  EXPECT_TRUE(WIFEXITED(o.status) && WEXITSTATUS(o.status) == 7) << o.status;

  // Its default action set back and the signal raised again (what a handler that
  // finishes a file and then ends by the signal does).
  o = in_child([](int fd) {
    g_record_fd = fd;
    signal(SIGQUIT, [](int sig) {
      (void)!write(g_record_fd, "program\n", 8);
      signal(sig, SIG_DFL);
      raise(sig);
    });
    static VtManners m;
    take(m, fd);
    raise(SIGQUIT);
    _exit(50);
  });
  EXPECT_EQ(o.calls, want);
  EXPECT_TRUE(WIFSIGNALED(o.status) && WTERMSIG(o.status) == SIGQUIT) << o.status;

  // A handler set after the terminal was taken that calls the one it replaced.
  o = in_child([](int fd) {
    g_record_fd = fd;
    static VtManners m;
    take(m, fd);
    static struct sigaction before;
    struct sigaction mine {};
    mine.sa_flags = SA_SIGINFO;
    mine.sa_sigaction = [](int sig, siginfo_t* info, void* context) {
      (void)!write(g_record_fd, "program\n", 8);
      before.sa_sigaction(sig, info, context);
    };
    sigaction(SIGPIPE, &mine, &before);
    raise(SIGPIPE);
    _exit(50);
  });
  EXPECT_EQ(o.calls, want);
  EXPECT_TRUE(WIFSIGNALED(o.status) && WTERMSIG(o.status) == SIGPIPE) << o.status;
}

TEST(ConsoleVt, ATerminalLeftDeadIsHealedAndNeverGivenBackDead) {
  const Outcome o = in_child([](int fd) {
    VtManners m;
    std::string error;
    if (!m.take(std::make_unique<Recorder>(fd, false, true), &error)) _exit(100);
    if (m.healed().find("by a program that ended without giving it back") == std::string::npos) _exit(21);
  });
  // Its owner looked for by the release signal it switched by (VT_PROCESS, 0 here);
  // then text mode, the console's default keyboard mode (K_XLATE here), automatic
  // switching.
  std::vector<std::string> want = {"holder asked 0"};
  want.insert(want.end(), kTaken.begin(), kTaken.end());
  for (const char* s : {"vt auto 0", "kb 1", "kd 0", "flush 0"}) want.push_back(s);
  EXPECT_EQ(o.calls, want);
  EXPECT_TRUE(WIFEXITED(o.status) && WEXITSTATUS(o.status) == 0) << o.status;
}

TEST(ConsoleVt, ATerminalLeftDeadByAProgramThatMayStillRunIsNotTaken) {
  struct Case {
    VtHolder holder;
    const char* says;
  };
  const Case cases[] = {
      {{VtHolder::Found::alive, 812, "Xorg"}, "is in graphics mode and held by pid 812 (Xorg), which still runs: not taken"},
      {{VtHolder::Found::unknown, 77, "weston"}, "cannot be told (pid 77 (weston)'s open files are not readable)"},
  };
  for (const Case& c : cases) {
    const Outcome o = in_child([&c](int fd) {
      VtManners m;
      auto calls = std::make_unique<Recorder>(fd, false, true);
      calls->holder_found = c.holder;
      std::string error;
      if (m.take(std::move(calls), &error)) _exit(30);
      if (!m.refused() || m.taken()) _exit(31);
      if (error.find(c.says) == std::string::npos || error.find("the virtual terminal is") != 0) _exit(32);
      // Nor given back at the end: nothing of it is touched.
      m.give_back();
    });
    EXPECT_EQ(o.calls, std::vector<std::string>{"holder asked 0"}) << c.says;
    EXPECT_TRUE(WIFEXITED(o.status) && WEXITSTATUS(o.status) == 0) << c.says << ": status " << o.status;
  }
  // A terminal in text mode is taken whoever holds it (a shell reads on it).
  const Outcome o = in_child([](int fd) {
    VtManners m;
    auto calls = std::make_unique<Recorder>(fd);
    calls->holder_found = {VtHolder::Found::alive, 5, "bash"};
    std::string error;
    if (!m.take(std::move(calls), &error) || m.refused()) _exit(33);
  });
  EXPECT_EQ(o.calls, taken_then_given_back());
}

vt_stat state(int active, std::initializer_list<int> open) {
  vt_stat s{};
  s.v_active = static_cast<unsigned short>(active);
  s.v_state = 1;
  for (int vt : open) s.v_state = static_cast<unsigned short>(s.v_state | (1u << vt));
  return s;
}

TEST(ConsoleVt, ANamedTerminalIsShownAndTheOneBeforeShownAgainAtTheEnd) {
  struct Case {
    const char* what;
    std::vector<vt_stat> states;  // at the take, at the end
    bool by_signal;
    std::vector<std::string> shown;  // the switches, at the take and at the end
  };
  const Case cases[] = {
      {"back at the end", {state(2, {2, 5}), state(5, {2, 5})}, false, {"activate 5", "activate 2"}},
      {"back when a signal ends it", {state(2, {2, 5}), state(5, {2, 5})}, true, {"activate 5", "activate 2"}},
      {"the first terminal, never given up", {state(1, {}), state(5, {5})}, false, {"activate 5", "activate 1"}},
      {"another shown meanwhile", {state(2, {2, 3, 5}), state(3, {2, 3, 5})}, false, {"activate 5"}},
      {"the one before gone", {state(2, {2, 5}), state(5, {5})}, false, {"activate 5"}},
      {"it showed already", {state(5, {2, 5})}, false, {"activate 5"}},
      {"which shows not known", {}, false, {"activate 5"}},
  };
  for (const Case& c : cases) {
    const Outcome o = in_child([&c](int fd) {
      signal(SIGTERM, SIG_DFL);
      static VtManners m;
      auto calls = std::make_unique<Recorder>(fd);
      calls->shown = 5;
      calls->states = c.states;
      std::string error;
      if (!m.take(std::move(calls), &error)) _exit(100);
      if (c.by_signal) raise(SIGTERM);
      m.give_back();
    });
    std::vector<std::string> want = {c.shown[0]};
    want.insert(want.end(), kTaken.begin(), kTaken.end());
    want.insert(want.end(), kGivenBack.begin(), kGivenBack.end());
    want.insert(want.end(), c.shown.begin() + 1, c.shown.end());
    EXPECT_EQ(o.calls, want) << c.what;
    EXPECT_EQ(WIFSIGNALED(o.status), c.by_signal) << c.what;
  }
}

// A process table as /proc lays it out, for the holder's search.
class FakeProc {
 public:
  FakeProc() : root_(std::filesystem::path(BEVEL_TEST_TMP) / "proc") {
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  // tty: the controlling terminal's tty minor (0: none); fds: where its files link.
  void add(int pid, int ppid, const std::string& command, int tty, const std::vector<std::string>& fds,
           char state = 'S', const std::string& caught = "0000000000000000", unsigned flags = 4194560) {
    const auto dir = root_ / std::to_string(pid);
    std::filesystem::create_directories(dir / "fd");
    std::ofstream(dir / "stat") << pid << " (" << command << ") " << state << " " << ppid << " " << pid << " " << pid
                                << " " << (tty != 0 ? (4 << 8) | tty : 0) << " -1 " << flags << " 0 0\n";
    std::ofstream(dir / "status") << "Name:\t" << command << "\nSigBlk:\t0000000000000000\nSigCgt:\t" << caught << "\n";
    int n = 0;
    for (const std::string& target : fds) std::filesystem::create_symlink(target, dir / "fd" / std::to_string(n++));
  }
  // Its open files cannot be looked at (as another user's, to a user).
  void hide_files(int pid) {
    const auto fd = root_ / std::to_string(pid) / "fd";
    std::filesystem::remove_all(fd);
    std::ofstream(fd) << "";
  }
  std::string root() const { return root_.string(); }

 private:
  std::filesystem::path root_;
};

TEST(ConsoleVt, TheHolderOfATerminalIsFoundInTheProcessTable) {
  using Found = VtHolder::Found;
  constexpr int kSelf = 300;
  const std::string usr1 = "0000000000000200";  // SIGUSR1 (10) caught
  struct Case {
    const char* what;
    std::function<void(FakeProc&)> extra;
    int relsig;
    Found found;
    int pid;
  };
  const Case cases[] = {
      {"no one else", [](FakeProc&) {}, 0, Found::none, 0},
      {"a display server with it open", [](FakeProc& p) { p.add(812, 1, "Xorg", 0, {"/dev/null", "/dev/tty1"}); }, 0,
       Found::alive, 812},
      {"a program with it as its controlling terminal", [](FakeProc& p) { p.add(90, 1, "kiosk", 1, {}); }, 0,
       Found::alive, 90},
      {"another terminal held", [](FakeProc& p) { p.add(812, 1, "Xorg", 2, {"/dev/tty2"}); }, 0, Found::none, 0},
      {"an ended process", [](FakeProc& p) { p.add(812, 1, "Xorg", 1, {}, 'Z'); }, 0, Found::none, 0},
      {"switching by SIGUSR1, which it catches",
       [usr1](FakeProc& p) { p.add(812, 1, "Xorg", 0, {"/dev/tty1"}, 'S', usr1); }, SIGUSR1, Found::alive, 812},
      {"switching by SIGUSR1, which it does not take (a getty)",
       [](FakeProc& p) { p.add(40, 1, "agetty", 1, {"/dev/tty1"}); }, SIGUSR1, Found::none, 0},
      {"open files not readable", [](FakeProc& p) { p.add(77, 1, "weston", 0, {}), p.hide_files(77); }, 0,
       Found::unknown, 77},
      {"a kernel thread, whose files no user may look at",
       [](FakeProc& p) { p.add(2, 0, "kthreadd", 0, {}, 'S', "0000000000000000", 0x208040), p.hide_files(2); }, 0,
       Found::none, 0},
      {"not readable, but it cannot be the switching owner",
       [](FakeProc& p) { p.add(77, 1, "weston", 0, {}), p.hide_files(77); }, SIGUSR1, Found::none, 0},
      {"one not readable and one holding it: the holder",
       [](FakeProc& p) { p.add(70, 1, "cron", 0, {}), p.hide_files(70), p.add(812, 1, "Xorg", 0, {"/dev/tty1"}); }, 0,
       Found::alive, 812},
      {"a command with spaces and parentheses", [](FakeProc& p) { p.add(812, 1, "my (x) server", 1, {}); }, 0,
       Found::alive, 812},
  };
  for (const Case& c : cases) {
    FakeProc proc;
    // This process, the shell that started it from the terminal, and init: passed over.
    proc.add(1, 0, "init", 0, {"/dev/console"});
    proc.add(200, 1, "bash", 1, {"/dev/tty1", "/dev/tty1"});
    proc.add(kSelf, 200, "bevel-demo", 1, {"/dev/tty1"});
    c.extra(proc);
    const VtHolder h = bevel::kit::find_vt_holder(proc.root(), 1, c.relsig, kSelf);
    EXPECT_EQ(h.found, c.found) << c.what;
    EXPECT_EQ(h.pid, c.pid) << c.what;
  }
  FakeProc proc;
  proc.add(812, 1, "my (x) server", 1, {});
  EXPECT_EQ(bevel::kit::find_vt_holder(proc.root(), 1, 0, kSelf).describe(), "pid 812 (my (x) server)");
  // No process table at all: nothing can be told.
  EXPECT_EQ(bevel::kit::find_vt_holder(proc.root() + "/none", 1, 0, kSelf).found, Found::unknown);
}

TEST(ConsoleVt, WhatCountsAsLeftDead) {
  vt_mode automatic{}, process{};
  automatic.mode = VT_AUTO;
  process.mode = VT_PROCESS;
  EXPECT_FALSE(bevel::kit::left_dead(KD_TEXT, K_UNICODE, automatic));
  EXPECT_FALSE(bevel::kit::left_dead(KD_TEXT, K_XLATE, automatic));
  EXPECT_TRUE(bevel::kit::left_dead(KD_GRAPHICS, K_UNICODE, automatic));
  EXPECT_TRUE(bevel::kit::left_dead(KD_TEXT, K_OFF, automatic));
  EXPECT_TRUE(bevel::kit::left_dead(KD_TEXT, K_MEDIUMRAW, automatic));
  EXPECT_TRUE(bevel::kit::left_dead(KD_TEXT, K_UNICODE, process));
}

TEST(ConsoleVt, AnIgnoredHangUpStaysIgnoredAndExitGivesItBack) {
  const Outcome o = in_child([](int fd) {
    signal(SIGHUP, SIG_IGN);
    VtManners m;
    take(m, fd);
    raise(SIGHUP);
    // Leaving scope gives the terminal back, once.
    m.give_back();
  });
  EXPECT_EQ(o.calls, taken_then_given_back());
  EXPECT_TRUE(WIFEXITED(o.status) && WEXITSTATUS(o.status) == 0) << o.status;
}

TEST(ConsoleVt, AKernelWithoutKeyboardOffMutesWithMediumRaw) {
  const Outcome o = in_child([](int fd) {
    VtManners m;
    take(m, fd, true);
  });
  const std::vector<std::string> want = {kTaken[0],   "kd 1", "kb refused 4", "kb 2",
                                         "vt auto 0", "kb 3", "kd 0",         "flush 0"};
  EXPECT_EQ(o.calls, want);
}

TEST(ConsoleVt, SwitchRequestsArriveThroughTheWakePipeAndAreAnswered) {
  const Outcome o = in_child([](int fd) {
    VtManners m;
    take(m, fd);
    if (m.take_request() != VtManners::Request::none) _exit(10);
    raise(VtManners::release_signal());
    pollfd p = {m.wake_fd(), POLLIN, 0};
    if (poll(&p, 1, 1000) != 1) _exit(11);
    if (m.take_request() != VtManners::Request::release) _exit(12);
    m.allow_release();
    raise(VtManners::acquire_signal());
    if (m.take_request() != VtManners::Request::acquire) _exit(13);
    m.acknowledge_acquire();
    m.switch_to(3);
  });
  std::vector<std::string> want = kTaken;
  for (const char* s : {"reldisp 1", "reldisp 2", "activate 3"}) want.push_back(s);
  want.insert(want.end(), kGivenBack.begin(), kGivenBack.end());
  EXPECT_EQ(o.calls, want);
  EXPECT_TRUE(WIFEXITED(o.status) && WEXITSTATUS(o.status) == 0) << o.status;
}

}  // namespace
