# make run        installs what is missing, builds, starts Hexapane
# make test       installs what is missing, builds, runs every test
# make test-asan  the same in build-asan with AddressSanitizer, UndefinedBehavior-
#                 Sanitizer and LeakSanitizer: any report fails the test
# make test-tsan  the tests that use threads, in build-tsan with ThreadSanitizer
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test test-asan test-tsan bench format clean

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
# drive the real binary on a private Xvfb server.
test: deps build
	cd $(BUILD) && ctest --output-on-failure -L unit -j $(JOBS)
	tools/with-xvfb.sh sh -c 'cd $(BUILD) && ctest --output-on-failure -L e2e'

test-asan:
	$(MAKE) --no-print-directory test BUILD=build-asan \
	  CMAKE_FLAGS="$(CMAKE_FLAGS) -DHEXAPANE_SANITIZE=address"

# Model, notifier, list view and jobs: where our own threads meet.
test-tsan: deps
	$(MAKE) --no-print-directory build BUILD=build-tsan \
	  CMAKE_FLAGS="$(CMAKE_FLAGS) -DHEXAPANE_SANITIZE=thread"
	cd build-tsan && ctest --output-on-failure -L unit -R '^(model|notifier|listview|jobs)/' -j $(JOBS)

bench: deps build
	@for b in $(BUILD)/bench/bench_*; do [ -f "$$b" ] && [ -x "$$b" ] && "$$b"; done

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) build-asan build-tsan
