# make run          installs what is missing, builds, starts Hexapane
# make test         installs what is missing, builds, runs every test
# make test-asan    the same in build-asan with AddressSanitizer, UndefinedBehavior-
#                   Sanitizer and LeakSanitizer: any report fails the test
# make test-tsan    the tests that start threads, in build-tsan with ThreadSanitizer
# make bench        builds the benchmarks (no other target does) and runs them
# make format-check fails when a file differs from what clang-format makes of it
# Builds compile through ccache and link with mold or lld when they are
# installed (make deps installs ccache and lld); CMakeLists.txt sets them up.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# Debian 12's clang-format; the output differs between its versions.
CLANG_FORMAT ?= $(shell command -v clang-format-14 || echo clang-format)

.PHONY: all deps configure build run test test-asan test-tsan bench install format \
  format-check clean

all: build

deps:
	@tools/install-deps.sh

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

configure: $(BUILD)/CMakeCache.txt

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: deps build
	$(BUILD)/hexapane

# Unit and widget tests run on the offscreen platform; the end-to-end tests
# drive the real binary on a private Xvfb server. Each run keeps its own log
# (Testing/unit.log, Testing/e2e.log).
test: deps build
	cd $(BUILD) && ctest --output-on-failure -L unit -j $(JOBS) -O Testing/unit.log
	tools/with-xvfb.sh sh -c 'cd $(BUILD) && ctest --output-on-failure -L e2e -O Testing/e2e.log'

test-asan:
	$(MAKE) --no-print-directory test BUILD=build-asan \
	  CMAKE_FLAGS="$(CMAKE_FLAGS) -DHEXAPANE_SANITIZE=address"

# Every unit test: nearly all of them start threads (listings, the change
# notifier, file operations, thumbnails). The end-to-end tests are left out:
# their threads are the program's, which has no test support to tell
# ThreadSanitizer how Qt's event queue orders them (tests/support/TsanQueue.cpp).
test-tsan: deps
	$(MAKE) --no-print-directory build BUILD=build-tsan \
	  CMAKE_FLAGS="$(CMAKE_FLAGS) -DHEXAPANE_SANITIZE=thread"
	cd build-tsan && ctest --output-on-failure -L unit -j $(JOBS) -O Testing/unit.log

bench: deps configure
	cmake --build $(BUILD) --target benchmarks -j $(JOBS)
	@for b in $(BUILD)/bench/bench_*; do [ -f "$$b" ] && [ -x "$$b" ] && "$$b"; done

# Installs into PREFIX (default /usr/local): program, desktop entry, icon,
# AppStream metainfo.
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

format:
	$(CLANG_FORMAT) -i $$(git ls-files '*.cpp' '*.h')

# Every C++ file git knows, and those not added yet, against .clang-format.
format-check:
	$(CLANG_FORMAT) --dry-run -Werror $$(git ls-files --cached --others --exclude-standard '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) build-asan build-tsan build-fuzz

# make fuzz  builds the libFuzzer targets with clang in a build of their own
# and runs each for FUZZ_SECONDS over the seed corpus in fuzz/corpus/<target>.
# New inputs go to $(FUZZ_BUILD)/corpus; a crash leaves its input in
# $(FUZZ_BUILD)/ and fails the target.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = inifile viewstate settings uris desktopentry trashinfo mounttable address \
  visiblename thumbcache hidden userdirs

.PHONY: fuzz
fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DHEXAPANE_FUZZ=ON \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_BUILD) -j $(JOBS) $(addprefix --target fuzz_,$(FUZZ_TARGETS))
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$t; \
	  echo "fuzz_$$t: $(FUZZ_SECONDS) s"; \
	  QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
	    $(FUZZ_BUILD)/fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -timeout=20 \
	    -rss_limit_mb=4096 -max_len=65536 -artifact_prefix=$(FUZZ_BUILD)/fuzz_$$t- \
	    -print_final_stats=1 $(FUZZ_BUILD)/corpus/$$t fuzz/corpus/$$t || exit 1; \
	done
