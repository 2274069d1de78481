# The two everyday commands: `make demo` and `make test`.
BUILD ?= build
SAN_BUILD ?= build-sanitize
TSAN_BUILD ?= build-tsan
WIN_BUILD ?= build-windows
JOBS_WINE ?= $(JOBS)
JOBS ?= $(shell nproc)

.PHONY: all demo test test-shuffle test-sanitize test-thread windows test-windows dist clean

all:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j$(JOBS)

demo: all
	demo/run $(BUILD)

test: all
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

# The unit tests as one process, in a shuffled order: they must pass so, in
# any order, as well as one by one under ctest. The seed is said first;
# SEED=n plays that order again.
test-shuffle: all
	@seed=$${SEED:-$$(( $$(od -An -N2 -tu2 /dev/urandom) + 1 ))}; \
	echo "unit_tests --gtest_shuffle --gtest_random_seed=$$seed"; \
	cd $(BUILD)/tests && ./unit_tests --gtest_shuffle --gtest_random_seed=$$seed --gtest_brief=1

# The stand-in game runs with the clock library preloaded ahead of the
# sanitizer runtime, which ASan's link-order check would refuse.
test-sanitize:
	cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTORNIX_SANITIZE=ON
	cmake --build $(SAN_BUILD) -j$(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:verify_asan_link_order=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(SAN_BUILD) --output-on-failure -j$(JOBS)

# The tests that run programs side by side (the lanes' starter threads, the
# interrupts and error stops around them), under ThreadSanitizer.
THREAD_TESTS = Async|Lanes|Stops|BrokenWrites|Interrupt|KeepPlayed|Errors|RunningTournament
test-thread:
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTORNIX_SANITIZE_THREAD=ON
	cmake --build $(TSAN_BUILD) -j$(JOBS) --target tornix tornix_clock crobots ppc make_test_game unit_tests e2e_tests
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	  ctest --test-dir $(TSAN_BUILD) --output-on-failure -j$(JOBS) -R '$(THREAD_TESTS)'

# Windows, cross-built with MinGW-w64: tornix.exe (32 bits, like the real
# game, and linked statically), the clock DLLs, the stand-ins and the tests.
windows:
	cmake -S . -B $(WIN_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTORNIX_WIN64_TOOLCHAIN=$(CURDIR)/cmake/mingw-x86_64.cmake
	cmake --build $(WIN_BUILD) -j$(JOBS)

# The Windows tests under wine, headless, in a wine prefix of the build's own.
test-windows: windows
	tests/windows/run $(WIN_BUILD) $(JOBS_WINE)

# The releases, with CPack, into dist/: tornix-VERSION-linux-x86_64.tar.gz
# (the installed tree) and tornix-VERSION-win32.zip (tornix.exe, its clock
# DLLs and starter, ppc.exe, the README and the manual as text).
dist: all windows
	cd $(BUILD) && cpack -G TGZ -B $(CURDIR)/dist
	cd $(WIN_BUILD) && cpack -G ZIP -B $(CURDIR)/dist
	rm -rf dist/_CPack_Packages

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(TSAN_BUILD) $(WIN_BUILD)
