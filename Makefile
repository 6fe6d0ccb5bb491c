# The two commands: `make run` and `make test`. Both install what is missing first.
BUILD_DIR ?= build
# As many compile jobs as the CPUs and the free memory allow (scripts/build-jobs).
JOBS ?= $(shell scripts/build-jobs)
CMAKE_FLAGS ?=

.PHONY: all deps configure build program run test bench fuzz clean format

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@echo "build: -j $(JOBS); this machine has $$(scripts/build-jobs --explain)"
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# What `make run` starts, and nothing else: the program and the identity stand-in.
program: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target obre obre-identity-standin

run: program
	@scripts/run-obre $(BUILD_DIR)

# The files the branch changes must compile outside their unity batches too.
test: build
	@scripts/check-includes $(BUILD_DIR) -j$(JOBS)
	@scripts/run-tests $(BUILD_DIR)

bench: build
	@scripts/run-benchmarks $(BUILD_DIR)

# The fuzz targets (tests/fuzz) under libFuzzer, in their own clang build: each runs FUZZ_SECONDS
# on its corpus; an input that fails is kept in the corpus, which `make test` replays.
# FUZZ_TARGETS names some of them (default: all). `make test` runs the same build for two
# seconds a target (the test obre_fuzz_libfuzzer).
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=

fuzz: deps
	@scripts/build-fuzz $(FUZZ_DIR) $(JOBS)
	@FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/run-fuzz $(FUZZ_DIR) $(FUZZ_TARGETS)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR)
