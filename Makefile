# Thin front for CMake. `make run`, `make test` and the like install what is missing first.
BUILD     ?= build
BUILD_WIN ?= build-win
BUILD_SANITIZE ?= build-sanitize
BUILD_FUZZ ?= build-fuzz
# Configured only, for the compile databases clang-tidy reads.
BUILD_CHECK ?= build-check
BUILD_CHECK_WIN ?= build-check-win
JOBS      ?= $(shell nproc)
PREFIX    ?= /usr/local
DESTDIR   ?=
MAKEFLAGS += --no-print-directory
# WERROR=1 makes warnings of the product, test and bench code fail the build (.ci/run sets it).
CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFOTOREN_WERROR=$(if $(filter 1,$(WERROR)),ON,OFF)

# groff-base checks the man page; dpkg-dev and file let CPack work out the package's Depends;
# lintian checks the package; tmux, xvfb, xterm, rxvt-unicode and xdotool are the real terminals
# of tests/real_terminals.
DEBIAN_PACKAGES := cmake g++ make libgtest-dev libvterm-dev tmux xvfb xterm rxvt-unicode xdotool groff-base \
  dpkg-dev file lintian
# binutils strips the release exe and lists its imports; wixl and msibuild (msitools) make the
# installer.
WINDOWS_PACKAGES := g++-mingw-w64-x86-64-win32 binutils-mingw-w64-x86-64 wine wine64 wixl msitools
# Debian's clang and its libFuzzer for `make fuzz`.
FUZZ_PACKAGES := clang libclang-rt-14-dev
# The renamers `make bench` sets fotoren beside; `make test` does not need them.
BENCH_PACKAGES := mmv rename
# `make check`: the formatter and the analyser, and the cross compiler whose headers the analysis
# of the Windows code needs.
CHECK_PACKAGES := clang-format clang-tidy g++-mingw-w64-x86-64-win32

# Lanes by the label their folder gives every test it registers (tests/README.md): the Wine
# lane; the crashes and impossible allocations on purpose, which the sanitizers would take over;
# the real terminals, which check what terminal programs show and send, the same with the
# sanitizers; the man page and package checks.
WINE_LANE := ^wine$$
NOT_SANITIZED_LANES := ^(wine|crash|real_terminal|install)$$
SANITIZED_TARGETS := unit_tests frame_tests e2e_tests no_loss_tests writer_emulator_tests signals_tests key_decoder_fuzz writer_fuzz
# The preloaded test library of the no-loss suite comes before the sanitizer's runtime.
SANITIZER_OPTIONS := ASAN_OPTIONS=verify_asan_link_order=0 UBSAN_OPTIONS=print_stacktrace=1
# Fuzz targets (tests/fuzz) and the seconds `make fuzz` runs each of them.
FUZZ_TARGETS := key_decoder writer
FUZZ_SECONDS ?= 60
# The longest input `make fuzz` makes: well past the key decoder's 4,096 keys held.
FUZZ_MAX_LEN ?= 65536
# Seeds of the random suites in `make test-long` (`make test` runs a fixed number of them).
LONG_SEEDS ?= 3000
# Seeds of the slow terminal stopped at a random moment in `make test-long` (about 1 s each).
LONG_SLOW_TERMINAL_SEEDS ?= 300
# Every file `make install` put down, with DESTDIR, for `make uninstall`; CMake's own
# install_manifest.txt is rewritten by every install, packaging included.
INSTALLED := $(BUILD)/installed_files.txt

.PHONY: all build windows deps deps-windows deps-bench deps-fuzz deps-check run check test test-linux test-windows
.PHONY: test-sanitize test-long fuzz bench clean
.PHONY: install uninstall package package-windows

all: build

deps:
	@tools/install-packages $(DEBIAN_PACKAGES)

deps-windows:
	@tools/install-packages $(WINDOWS_PACKAGES)

deps-bench:
	@tools/install-packages $(BENCH_PACKAGES)

deps-fuzz:
	@tools/install-packages $(FUZZ_PACKAGES)

deps-check:
	@tools/install-packages $(CHECK_PACKAGES)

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

# The layout of every C and C++ file (.clang-format), then clang-tidy (.clang-tidy) over the
# product, bench and Windows code, from the compile databases of a Linux and a Windows build
# directory that are configured, not built; TIDY_TESTS=1 takes the test code too (about three
# minutes more).
check: deps deps-check
	git ls-files --cached --others --exclude-standard '*.c' '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
	cmake -S . -B $(BUILD_CHECK) $(CMAKE_FLAGS) -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
	cmake -S . -B $(BUILD_CHECK_WIN) -DCMAKE_TOOLCHAIN_FILE=tools/mingw-w64.cmake $(CMAKE_FLAGS) \
	  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
	TIDY_TESTS=$(TIDY_TESTS) tools/tidy $(BUILD_CHECK) $(BUILD_CHECK_WIN) $(JOBS)

test: deps deps-windows build windows package-windows
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Every test but the Wine ones: no Windows packages, no cross build.
test-linux: deps build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE '$(WINE_LANE)'

# Unit, frame and end-to-end tests and the random suites built with AddressSanitizer and
# UndefinedBehaviorSanitizer in a build directory of their own, the deliberate crashes left out.
# Too slow to build for `make test`; CI runs it after that.
test-sanitize: deps
	cmake -S . -B $(BUILD_SANITIZE) $(CMAKE_FLAGS) -DFOTOREN_SANITIZE=ON >/dev/null
	cmake --build $(BUILD_SANITIZE) -j $(JOBS) --target $(SANITIZED_TARGETS)
	$(SANITIZER_OPTIONS) ctest --test-dir $(BUILD_SANITIZE) --output-on-failure -j $(JOBS) \
	  -LE '$(NOT_SANITIZED_LANES)'
	@$(MAKE) fuzz

# Each fuzz target under AddressSanitizer and UndefinedBehaviorSanitizer for FUZZ_SECONDS, in
# a clang build directory of its own: first on the kept inputs (tests/fuzz/corpus, and
# tests/fuzz/regressions where there are any), then on new ones of up to FUZZ_MAX_LEN bytes,
# built with the target's dictionary (tests/fuzz/TARGET.dict) where it has one; they go to
# $(BUILD_FUZZ)/corpus-TARGET. An input that makes a target fail is left as
# $(BUILD_FUZZ)/TARGET-crash-...; keep it under tests/fuzz/regressions/TARGET.
fuzz: deps deps-fuzz
	cmake -S . -B $(BUILD_FUZZ) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DFOTOREN_SANITIZE=ON -DFOTOREN_FUZZ=ON >/dev/null
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target $(addsuffix _fuzz,$(FUZZ_TARGETS))
	@for target in $(FUZZ_TARGETS); do \
	  mkdir -p $(BUILD_FUZZ)/corpus-$$target && \
	  regressions=tests/fuzz/regressions/$$target && { [ -d $$regressions ] || regressions=; } && \
	  dict=tests/fuzz/$$target.dict && { [ -f $$dict ] && dict=-dict=$$dict || dict=; } && \
	  echo "fuzzing $$target for $(FUZZ_SECONDS) s" && \
	  $(SANITIZER_OPTIONS) $(BUILD_FUZZ)/tests/fuzz/$${target}_fuzz -max_total_time=$(FUZZ_SECONDS) \
	    -max_len=$(FUZZ_MAX_LEN) $$dict -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
	    -artifact_prefix=$(BUILD_FUZZ)/$$target- $(BUILD_FUZZ)/corpus-$$target \
	    tests/fuzz/corpus/$$target $$regressions || exit 1; \
	done

# The no-loss suite, the writer against the emulator and the signals suite with many more seeds
# (LONG_SEEDS).
test-long: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target no_loss_tests writer_emulator_tests signals_tests e2e_tests
	FOTOREN_SEEDS=$(LONG_SEEDS) $(BUILD)/tests/no_loss/no_loss_tests --gtest_brief=1
	FOTOREN_SEEDS=$(LONG_SEEDS) $(BUILD)/tests/writer_emulator/writer_emulator_tests --gtest_brief=1
	FOTOREN_SEEDS=$(LONG_SEEDS) $(BUILD)/tests/signals/signals_tests --gtest_brief=1
	FOTOREN_SEEDS=$(LONG_SLOW_TERMINAL_SEEDS) $(BUILD)/tests/e2e/e2e_tests --gtest_brief=1 --gtest_filter='Seeds/SlowTerminal.*'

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

# A Debian package in $(BUILD): the program, its man page, licence and change log, Depends
# worked out by CPack. lintian must find neither an error nor a warning in it.
package: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target fotoren man_page debian_docs
	rm -f $(BUILD)/fotoren_*.deb
	cd $(BUILD) && cpack
	lintian --fail-on error,warning $(BUILD)/fotoren_*.deb

# The Windows release in $(BUILD_WIN)/package: fotoren-<version>-win64.zip (the stripped exe,
# README.txt and LICENSE.txt) and fotoren-<version>-win64.msi.
package-windows: deps deps-windows
	cmake -S . -B $(BUILD_WIN) -DCMAKE_TOOLCHAIN_FILE=tools/mingw-w64.cmake $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD_WIN) -j $(JOBS) --target windows_package

# fotoren beside mmv, rename and a minimal C program, and the Windows build under Wine beside a
# minimal Win32 renamer and a cmd loop of ren.
bench: deps deps-windows deps-bench build windows
	$(BUILD)/bench/fotoren-bench

clean:
	rm -rf $(BUILD) $(BUILD_WIN) $(BUILD_SANITIZE) $(BUILD_FUZZ) $(BUILD_CHECK) $(BUILD_CHECK_WIN)
