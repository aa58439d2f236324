# Thin front for CMake. `make run` and `make test` install what is missing first.
BUILD     ?= build
BUILD_WIN ?= build-win
JOBS      ?= $(shell nproc)
MAKEFLAGS += --no-print-directory
# Warnings of the product code fail the build in CI.
CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo $(if $(CI),-DFOTOREN_WERROR=ON)

DEBIAN_PACKAGES := cmake g++ make libgtest-dev libvterm-dev tmux
WINDOWS_PACKAGES := g++-mingw-w64-x86-64-win32 wine wine64

.PHONY: all build windows deps deps-windows run test test-linux test-windows bench clean

all: build

deps:
	@tools/install-packages $(DEBIAN_PACKAGES)

deps-windows:
	@tools/install-packages $(WINDOWS_PACKAGES)

build:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

windows:
	cmake -S . -B $(BUILD_WIN) -DCMAKE_TOOLCHAIN_FILE=tools/mingw-w64.cmake $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD_WIN) -j $(JOBS)

# Runs the program in DIR, or in a fresh demo directory of sample pictures.
run: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target fotoren >/dev/null
	@tools/run-demo $(BUILD)/fotoren $(DIR)

test: deps deps-windows build windows
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: deps build
	$(BUILD)/bench/fotoren-bench

clean:
	rm -rf $(BUILD) $(BUILD_WIN)
