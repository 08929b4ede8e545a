# The two set-up commands: `make run` and `make test`. Each first installs the Debian
# packages its purposes need (scripts/bootstrap, one list a purpose in
# scripts/packages/), then configures and builds into build/:
#   make run      run (+ window where a display is reachable, + console where a display
#                 card is, + vnc when asked: make run BEVEL_VNC=ON): the programs and
#                 their data, none of the tests; then runs the test program
#   make test     run window console vnc test web docs cross-arm64 vm-arm64: everything, twice
#                 (build/ and build-asan/), the whole suite
#   make bench    run window console vnc bench;  make fuzz: run window console vnc fuzz;
#   make package  run window console vnc package
#   make docs     run docs: the HTML reference of the public headers, build/docs/reference/html/
#   make web      as make test (the pages take their fonts and glyph tables from build/)
#   make cross ARCH=arm64|armhf   the libraries, programs and memory-driver tests built
#                 for an arm board into build-cross-ARCH/ (scripts/cross; ARCH=s390x
#                 for a big-endian machine); make test-cross: arm64 and armhf, each
#                 with its tests under qemu-user (CROSS_ARCHES="arm64 armhf s390x": all three)
# The settings of the normal, sanitizer, bench, fuzz and web builds are the presets of
# CMakePresets.json (cmake --preset NAME), which an IDE offers too.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
ifeq ($(CI),true)
CMAKE_FLAGS += -DBEVEL_WERROR=ON
endif
# CMake's own makefiles run make inside make: no "Entering directory" lines.
MAKEFLAGS += --no-print-directory

.PHONY: all bootstrap bootstrap-test programs build build-asan run test docs bench fuzz package web web-run clean \
  cross test-cross

all: build

# The sdl (window) driver is only of use where a display is reachable: scripts/run
# picks it by the same test. Where none is, make run neither installs SDL2 nor builds
# the driver.
DISPLAY_REACHABLE = $(if $(DISPLAY)$(WAYLAND_DISPLAY),yes)
# The console driver likewise only where the machine has a display card to show on.
CARD_PRESENT = $(if $(wildcard /dev/dri/card*),yes)
# The vnc driver only when asked: make run BEVEL_VNC=ON.
BEVEL_VNC ?=
RUN_PURPOSES = run $(if $(DISPLAY_REACHABLE),window) $(if $(CARD_PRESENT),console) $(if $(filter ON,$(BEVEL_VNC)),vnc)
ALL_DRIVERS = window console vnc
BOOTSTRAP = BEVEL_BOOTSTRAP_LOG=$(BUILD)/logs/bootstrap.log scripts/bootstrap
bootstrap:
	@$(BOOTSTRAP) $(RUN_PURPOSES)
bootstrap-test:
	@$(BOOTSTRAP) run $(ALL_DRIVERS) test web docs cross-arm64 vm-arm64

# make run's tree leaves the tests (and, with no display, the sdl driver; with no
# display card, the console driver; unless asked, the vnc driver) out when it is the
# first to configure build/; a build/ that make test configured keeps them, and make run builds only its own targets.
CONFIGURED = $(wildcard $(BUILD)/CMakeCache.txt)
RUN_CONFIGURE_FLAGS = $(if $(CONFIGURED),,-DBEVEL_BUILD_TESTS=OFF) \
  $(if $(DISPLAY_REACHABLE),-DBEVEL_SDL=ON,$(if $(CONFIGURED),,-DBEVEL_SDL=OFF)) \
  $(if $(CARD_PRESENT),-DBEVEL_CONSOLE=ON,$(if $(CONFIGURED),,-DBEVEL_CONSOLE=OFF)) \
  $(if $(filter ON,$(BEVEL_VNC)),-DBEVEL_VNC=ON,$(if $(CONFIGURED),,-DBEVEL_VNC=OFF))
programs: bootstrap
	@scripts/step "configure: $(BUILD)/" $(BUILD)/logs/configure.log \
	  cmake -S . -B $(BUILD) $(RUN_CONFIGURE_FLAGS) $(CMAKE_FLAGS)
	@cmake --build $(BUILD) -j $(JOBS) --target bevel_programs

# build/ and its browser tests share the pages of `make web`.
WEB_BUILD      ?= build-web
WEB_TREE       ?= build-web-tree
WEB_PORT       ?= 0

build: bootstrap-test
	@scripts/step "configure: $(BUILD)/" $(BUILD)/logs/configure.log \
	  cmake --preset normal -B $(BUILD) $(CMAKE_FLAGS) \
	  -DBEVEL_WEB_PAGES_DIR=$(abspath $(WEB_BUILD)) -DBEVEL_WEB_TREE_DIR=$(abspath $(WEB_TREE))
	@cmake --build $(BUILD) -j $(JOBS)

build-asan: bootstrap-test
	@scripts/step "configure: $(ASAN_BUILD)/ (sanitizers)" $(ASAN_BUILD)/logs/configure.log \
	  cmake --preset sanitizers -B $(ASAN_BUILD) $(CMAKE_FLAGS)
	@cmake --build $(ASAN_BUILD) -j $(JOBS)

run: programs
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
	@$(BOOTSTRAP) cross-arm64
	JOBS=$(JOBS) HOST_BUILD=$(BUILD) CMAKE_FLAGS="$(CMAKE_FLAGS)" scripts/cross test arm64

# Cross builds for arm boards (Debian's cross compilers, multiarch libraries), into
# build-cross-ARCH/, their generators from the native $(BUILD)/; the memory driver's
# tests of each run under qemu-user (label cross). No sanitizer build for them.
ARCH ?= arm64
CROSS_ARCHES ?= arm64 armhf
cross:
	@$(BOOTSTRAP) run cross-$(ARCH)
	JOBS=$(JOBS) HOST_BUILD=$(BUILD) CMAKE_FLAGS="$(CMAKE_FLAGS)" scripts/cross build $(ARCH)

test-cross:
	@$(BOOTSTRAP) run $(addprefix cross-,$(CROSS_ARCHES))
	@for arch in $(CROSS_ARCHES); do \
	  JOBS=$(JOBS) HOST_BUILD=$(BUILD) CMAKE_FLAGS="$(CMAKE_FLAGS)" scripts/cross test $$arch || exit 1; \
	done

# The programs as web pages (emscripten), into $(WEB_BUILD)/: they take their fonts
# and glyph tables from the native build/.
web: build
	JOBS=$(JOBS) scripts/web $(BUILD) $(WEB_BUILD) $(WEB_TREE)

# Serves the pages on 127.0.0.1 (a free port, or WEB_PORT=N) until stopped.
web-run: web
	@scripts/web-run $(WEB_BUILD) $(WEB_PORT)

# The reference (Doxygen), into build/docs/reference/html/; any warning fails it.
docs:
	@$(BOOTSTRAP) run docs
	@scripts/step "configure: $(BUILD)/" $(BUILD)/logs/configure.log \
	  cmake -S . -B $(BUILD) $(RUN_CONFIGURE_FLAGS) $(CMAKE_FLAGS)
	@cmake --build $(BUILD) --target bevel_docs
	@echo "reference: $(BUILD)/docs/reference/html/index.html"

# Benchmarks build in a Release tree of their own, so build/ keeps its build type.
BENCH_BUILD ?= build-bench
bench:
	@$(BOOTSTRAP) run $(ALL_DRIVERS) bench
	@scripts/bench $(BENCH_BUILD)

fuzz:
	@$(BOOTSTRAP) run $(ALL_DRIVERS) fuzz
	@scripts/fuzz

# Debian packages of the libraries (bevel-dev), of the driver modules with the data
# (bevel-runtime) and of the programs (bevel), from a Release tree of their own
# installed under /usr.
PACKAGE_BUILD ?= build-package
package:
	@$(BOOTSTRAP) run $(ALL_DRIVERS) package
	@scripts/step "configure: $(PACKAGE_BUILD)/" $(PACKAGE_BUILD)/logs/configure.log \
	  cmake -S . -B $(PACKAGE_BUILD) -DBEVEL_BUILD_TESTS=OFF -DBEVEL_SDL=ON -DBEVEL_CONSOLE=ON -DBEVEL_VNC=ON -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_INSTALL_PREFIX=/usr $(CMAKE_FLAGS)
	@cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	@scripts/step "package: $(PACKAGE_BUILD)/" $(PACKAGE_BUILD)/logs/cpack.log \
	  cpack -G DEB --config $(PACKAGE_BUILD)/CPackConfig.cmake -B $(abspath $(PACKAGE_BUILD))/packages
	@ls -1 $(PACKAGE_BUILD)/packages/*.deb

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) $(PACKAGE_BUILD) build-fuzz $(WEB_BUILD) $(WEB_TREE) \
	  $(addprefix build-cross-,arm64 armhf s390x) build-cross-root-s390x
