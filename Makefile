# Convenience entry points; everything goes through CMake.
#   make run [MOVIE=path]   build and play a movie (the bundled demo by default)
#   make test               build and run every test, then the fuzzers for a short while
#   make bench              build and run the benchmarks
BUILD ?= build
MOVIE ?= $(BUILD)/demo.swf
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 15
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test unit-test fuzz bench clean

deps:
	./scripts/install-deps

configure: deps
	@test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./scripts/run-player $(BUILD)/quorvi "$(abspath $(MOVIE))"

unit-test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

fuzz: deps
	./scripts/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS) $(BUILD)

test: unit-test fuzz

bench: build
	$(BUILD)/bench/quorvi_bench

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD)
