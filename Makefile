# Thin front door over CMake. `make test` is the one command that builds and
# tests everything on a fresh Debian 12 machine; `make demo` runs the demo
# against the bundled scale simulator.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
# Seconds each fuzz target runs: short in make test, longer in make fuzz.
FUZZ_SECONDS ?= 20
FUZZ_LONG_SECONDS ?= 600
# The main build is the Release build (-O3, where GCC warns of more than at
# -O2) with warnings as errors, and with debug information for the interface
# check and readable backtraces; -g changes no generated code.
RELEASE_FLAGS = -O3 -DNDEBUG -g
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release -DVANTREL_WERROR=ON \
  -DCMAKE_C_FLAGS_RELEASE="$(RELEASE_FLAGS)" -DCMAKE_CXX_FLAGS_RELEASE="$(RELEASE_FLAGS)"

.PHONY: all deps configure build test test-linux test-inner test-asan test-tsan test-fuzz fuzz test-windows demo clean

all: build

deps:
	@scripts/deps.sh

configure:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Everything CI runs: the Linux suite inside a private network namespace,
# then the Windows library under Wine.
test: test-linux
	$(MAKE) --no-print-directory test-windows

test-linux: deps
	scripts/netns.sh $(MAKE) --no-print-directory test-inner

test-inner: build
	scripts/check-format.sh
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure --timeout 300
	$(MAKE) --no-print-directory test-asan
	$(MAKE) --no-print-directory test-tsan
	$(MAKE) --no-print-directory test-fuzz

test-asan:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVANTREL_WERROR=ON \
	  -DVANTREL_UNIT_ONLY=ON -DVANTREL_BENCH=OFF -DVANTREL_SANITIZE=address,undefined
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN_BUILD) -j $(JOBS) -L unit --output-on-failure --timeout 300

# The tests labelled unit-threads and integration-threads run under
# ThreadSanitizer: the window model, handler, device list, the device search
# and command-file windows, and the simulator runs over many scales. The GTK views are not among them, since
# the toolkit itself is not built with the sanitizer.
test-tsan:
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_WERROR=ON \
	  -DVANTREL_BENCH=OFF -DVANTREL_SANITIZE=thread
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target unit_thread_tests integration_thread_tests
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	  ctest --test-dir $(TSAN_BUILD) -j $(JOBS) -L 'threads$$' --output-on-failure --timeout 300

# Every fuzz target under libFuzzer with ASan and UBSan, all at once, for
# FUZZ_SECONDS each. Built with clang (libFuzzer is clang's).
test-fuzz:
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_WERROR=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DVANTREL_UNIT_ONLY=ON -DVANTREL_BENCH=OFF -DVANTREL_SANITIZE=address,undefined -DVANTREL_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

fuzz:
	$(MAKE) --no-print-directory test-fuzz FUZZ_SECONDS=$(FUZZ_LONG_SECONDS)

# Vantrel.dll for x86_64 and i686, its tables checked and its tests run under
# Wine against the Linux simulator. Needs the Linux build for the simulator.
WINDOWS_BUILD ?= build-windows
test-windows: build
	@scripts/deps.sh windows
	scripts/test-windows.sh $(BUILD) $(WINDOWS_BUILD)

demo: deps build
	scripts/demo.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(WINDOWS_BUILD)
