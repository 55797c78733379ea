# The two set-up commands: `make run` and `make test`; `make play` for a person.
BUILD ?= build
JOBS ?= $(shell nproc)
# WERROR=ON (the CI's `make test`) makes every compiler warning an error.
WERROR ?= OFF

.PHONY: deps configure build run play test sanitize bench clean

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANTIS_WERROR=$(WERROR) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The round ends with a second match, in the aircraft the round bought.
run: build
	@SECOND_MATCH=$${SECOND_MATCH:-1} scripts/run-match $(BUILD)

# The same round with the last of the four clients the game in a window: a
# person logs in, flies the match and comes back to the hub, then closes it.
play: build
	@WINDOW=1 DEVICES=4 scripts/run-match $(BUILD)

test: build
	@cd $(BUILD) && ctest -j $(JOBS) --output-on-failure --timeout 300

# The suite under AddressSanitizer + UndefinedBehaviorSanitizer, then the
# threaded tests (platform, app core, match) under ThreadSanitizer, each in a
# build folder of its own. The fuzz test is left to `make test`: it builds
# its own clang tree with its own sanitizers.
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
TSAN_TARGETS ?= platform_tests app_core_tests match_tests
SANITIZE_CMAKE = -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANTIS_BENCH=OFF
SANITIZE_CTEST = ctest -j $(JOBS) --output-on-failure --timeout 600
# The tests of other programs (a protocol lookup tool, the link check, the
# client's boot, the legacy practice, whole matches) are the ASan run's. Two requests at once to the test HTTP server
# make TSan see a race inside cpp-httplib's own worker threads (Debian's
# uninstrumented library, where it cannot see their hand-over): that one
# test is left to the other runs. So are the cluster tests over gRPC (those
# named "Transports/....../Grpc"): TSan sees gRPC's own timer threads race
# inside Debian's uninstrumented gRPC and Abseil.
TSAN_SKIP = _NOT_BUILT$$|^router_fuzz$$|^online_match_|^client_boot|^client_art_|^legacy_practice_|^LinkCheck|^ProtocolDescriptors\.|^HttpClientTest\.ConvenienceCallsAndBareHostPort$$|^Transports/[A-Za-z]+\.[A-Za-z]+/Grpc( |$$)

# SDL's video driver loads modules of its own that keep a few bytes until
# exit, outside our code and unloaded before the leak check can name them:
# the window tests run under ASan without the leak check. So do the
# offscreen picture tests: the leak check's tracer now and then crashes
# (signal 11) stopping the GL rasteriser's threads at their exit, on a busy
# machine. The art's text goes through fontconfig, which keeps its caches
# for the life of the process: scripts/lsan.supp.
ASAN_NO_LEAK_CHECK = ^WindowTest\.|Pictures?Test\.

sanitize: export ASAN_OPTIONS ?= detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1
sanitize: export LSAN_OPTIONS ?= suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0
sanitize: export UBSAN_OPTIONS ?= print_stacktrace=1:halt_on_error=1
sanitize: export TSAN_OPTIONS ?= halt_on_error=1:second_deadlock_stack=1
sanitize: deps
	@cmake -S . -B $(ASAN_BUILD) $(SANITIZE_CMAKE) -DCORVANTIS_SANITIZE=address,undefined >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && $(SANITIZE_CTEST) -E '^router_fuzz$$|$(ASAN_NO_LEAK_CHECK)'
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=$(ASAN_OPTIONS):detect_leaks=0 $(SANITIZE_CTEST) -R '$(ASAN_NO_LEAK_CHECK)'
	@cmake -S . -B $(TSAN_BUILD) $(SANITIZE_CMAKE) -DCORVANTIS_SANITIZE=thread >/dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS) --target $(TSAN_TARGETS)
	@cd $(TSAN_BUILD) && $(SANITIZE_CTEST) -E '$(TSAN_SKIP)'

bench: build
	@for b in $(BUILD)/bench/*_bench; do [ -x "$$b" ] && "$$b"; done

clean:
	@rm -rf $(BUILD)
