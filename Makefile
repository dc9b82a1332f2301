# make run   installs what is missing, builds, starts Hexapane
# make test  installs what is missing, builds, runs every test
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test bench install format clean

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

bench: deps build
	@for b in $(BUILD)/bench/bench_*; do [ -f "$$b" ] && [ -x "$$b" ] && "$$b"; done

# Installs into PREFIX (default /usr/local): program, desktop entry, icon,
# AppStream metainfo.
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD)
