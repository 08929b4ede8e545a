// bevel-fontconv on the whole code range of a large face, run as the program it
// is: the time of a conversion (or of its refusal) and the largest resident size
// of the converting process, which must not grow with the range asked for.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const char* const kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Run {
  int status = -1;
  long max_rss_kb = 0;
};

Run convert(int size, const std::string& output) {
  const std::string size_text = std::to_string(size);
  std::vector<const char*> argv = {BEVEL_FONTCONV, "--family", "dv", "--name", "dv", "--range", "0-65535",
                                   "--size", size_text.c_str(), kFace, output.c_str(), nullptr};
  Run run;
  pid_t pid = fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stderr);
    execv(argv[0], const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.max_rss_kb = usage.ru_maxrss;
  }
  return run;
}

// Arguments: pixels per em, and the status the run must end with (0 written, 1 refused).
void BM_FontconvWholeRange(benchmark::State& state) {
  if (!std::filesystem::exists(kFace)) {
    state.SkipWithError("fonts-dejavu-core is not installed");
    return;
  }
  const std::string output = std::filesystem::temp_directory_path() / ("bevel-bench-" + std::to_string(getpid()));
  long rss = 0;
  for (auto _ : state) {
    Run run = convert(static_cast<int>(state.range(0)), output);
    if (run.status != state.range(1)) {
      state.SkipWithError("unexpected exit status");
      break;
    }
    rss = std::max(rss, run.max_rss_kb);
  }
  std::filesystem::remove(output);
  state.counters["max_rss_MB"] = static_cast<double>(rss) / 1024.0;
}
BENCHMARK(BM_FontconvWholeRange)
    ->Args({100, 0})
    ->Args({256, 0})
    ->Args({2048, 1})
    ->ArgNames({"size", "status"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
