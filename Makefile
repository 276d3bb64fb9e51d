# Convenience entry points; everything goes through CMake.
#   make run [MOVIE=path]   build and play a movie (the bundled demo by default)
#   make test               build once under AddressSanitizer+UBSan (clang), run every test,
#                           then every fuzzer for a short while; prints the time of each stage
#   make fuzz-long [FUZZ_SECONDS=600]  every fuzzer for longer, before large changes
#   make fuzz-long FUZZ_TARGETS="fuzz_avm1 fuzz_render"  only those fuzzers (fuzz too)
#   make bench              build and run the benchmarks (optimised build)
#   make package            build the Debian package (build-package/quorvi_*.deb) and check it
BUILD ?= build
TEST_BUILD ?= build-test
PACKAGE_BUILD ?= build-package
MOVIE ?= $(BUILD)/demo.swf
FUZZ_SECONDS ?= 15
FUZZ_TARGETS ?=
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test fuzz fuzz-long bench package clean

deps:
	./scripts/install-deps

configure: deps
	@test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./scripts/run-player $(BUILD)/quorvi "$(abspath $(MOVIE))"

test: deps
	./scripts/test-all $(TEST_BUILD) $(FUZZ_SECONDS)

fuzz: deps
	FUZZ_TARGETS="$(FUZZ_TARGETS)" ./scripts/test-all --fuzz-only $(TEST_BUILD) $(FUZZ_SECONDS)

fuzz-long: FUZZ_SECONDS = 600
fuzz-long: deps
	FUZZ_TARGETS="$(FUZZ_TARGETS)" ./scripts/test-all --fuzz-only $(TEST_BUILD) $(FUZZ_SECONDS)

bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target quorvi_bench
	$(BUILD)/bench/quorvi_bench

package: deps
	./scripts/check-package "$$(./scripts/make-package $(PACKAGE_BUILD))"

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(PACKAGE_BUILD)
