# Thin front for CMake. `make run`, `make test` and the like install what is missing first.
BUILD     ?= build
BUILD_WIN ?= build-win
JOBS      ?= $(shell nproc)
PREFIX    ?= /usr/local
DESTDIR   ?=
MAKEFLAGS += --no-print-directory
# Warnings of the product code fail the build in CI.
CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo $(if $(CI),-DFOTOREN_WERROR=ON)

# groff-base checks the man page; dpkg-dev and file let CPack work out the package's Depends.
DEBIAN_PACKAGES := cmake g++ make libgtest-dev libvterm-dev tmux groff-base dpkg-dev file
WINDOWS_PACKAGES := g++-mingw-w64-x86-64-win32 wine wine64
# The renamers `make bench` sets fotoren beside; `make test` does not need them.
BENCH_PACKAGES := mmv rename

# The tests that run the Windows build under Wine.
WINE_TESTS := ^(win_e2e_tests|frame_wine)
# Every file `make install` put down, with DESTDIR, for `make uninstall`; CMake's own
# install_manifest.txt is rewritten by every install, packaging included.
INSTALLED := $(BUILD)/installed_files.txt

.PHONY: all build windows deps deps-windows deps-bench run test test-linux test-windows bench clean
.PHONY: install uninstall package

all: build

deps:
	@tools/install-packages $(DEBIAN_PACKAGES)

deps-windows:
	@tools/install-packages $(WINDOWS_PACKAGES)

deps-bench:
	@tools/install-packages $(BENCH_PACKAGES)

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

# Every test but the Wine ones: no Windows packages, no cross build.
test-linux: deps build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -E '$(WINE_TESTS)'

# The program and its man page under PREFIX (default /usr/local), staged under DESTDIR if given.
install: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target fotoren man_page
	DESTDIR='$(DESTDIR)' cmake --install $(BUILD) --prefix '$(PREFIX)'
	@awk -v root='$(abspath $(DESTDIR))' '{ print root $$0 }' $(BUILD)/install_manifest.txt >> $(INSTALLED)
	@sort -u -o $(INSTALLED) $(INSTALLED)

# Removes exactly the files that `make install` put down from this build directory.
uninstall:
	@if [ ! -f $(INSTALLED) ]; then echo "nothing installed from $(BUILD)"; exit 0; fi; \
	while IFS= read -r file; do rm -fv -- "$$file"; done < $(INSTALLED); \
	rm -f $(INSTALLED)

# A Debian package in $(BUILD): the program and its man page, Depends worked out by CPack.
package: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target fotoren man_page
	cd $(BUILD) && cpack

# fotoren beside mmv, rename and a minimal C program, and the Windows build under Wine.
bench: deps deps-windows deps-bench build windows
	$(BUILD)/bench/fotoren-bench

clean:
	rm -rf $(BUILD) $(BUILD_WIN)
