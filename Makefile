# The two set-up commands: `make run` and `make test`. Both install what is missing
# (scripts/bootstrap), then configure and build into build/.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
ifeq ($(CI),true)
CMAKE_FLAGS += -DBEVEL_WERROR=ON
endif

.PHONY: all bootstrap build build-asan run test test-asan bench fuzz clean web web-run

all: build

bootstrap:
	@scripts/bootstrap

# build/ and its browser tests share the pages of `make web`.
WEB_BUILD      ?= build-web
WEB_TREE       ?= build-web-tree
WEB_PORT       ?= 0
build: bootstrap
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DBEVEL_WEB_PAGES_DIR=$(abspath $(WEB_BUILD)) -DBEVEL_WEB_TREE_DIR=$(abspath $(WEB_TREE))
	cmake --build $(BUILD) -j $(JOBS)

build-asan: bootstrap
	cmake -S . -B $(ASAN_BUILD) -DBEVEL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)

run: build
	@scripts/run $(BUILD)

# The whole suite: the normal build, then the same tests under ASan + UBSan + LSan.
# The tests of a real window under Xvfb (label xvfb) get up to three tries: an X
# server and SDL on a loaded machine now and then miss a window or an event that no
# code of ours decides.
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
test: build build-asan
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE xvfb
	$(SANITIZER_ENV) ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -LE 'no-sanitize|xvfb'
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -L xvfb --repeat until-pass:3
	$(SANITIZER_ENV) ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -L xvfb -LE no-sanitize --repeat until-pass:3

# The programs as web pages (emscripten), into $(WEB_BUILD)/: they take their fonts
# and glyph tables from the native build/.
web: build
	JOBS=$(JOBS) scripts/web $(BUILD) $(WEB_BUILD) $(WEB_TREE)

# Serves the pages on 127.0.0.1 (a free port, or WEB_PORT=N) until stopped.
web-run: web
	@scripts/web-run $(WEB_BUILD) $(WEB_PORT)

# Benchmarks build in a Release tree of their own, so build/ keeps its build type.
BENCH_BUILD ?= build-bench
bench: bootstrap
	@scripts/bench $(BENCH_BUILD)

fuzz: bootstrap
	@scripts/fuzz

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) build-fuzz $(WEB_BUILD) $(WEB_TREE)
