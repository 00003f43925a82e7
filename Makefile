# The two commands of the README, and the sanitizer and fuzzing runs. Everything else is CMake.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
# make fuzz: seconds per target, which targets (default: all of fuzz/corpus) and how many
# run at a time.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
FUZZ_JOBS  ?= $(JOBS)
# make fuzz FUZZ_RUNS=N: N inputs per target from a fixed seed instead of FUZZ_SECONDS (CI).
FUZZ_RUNS  ?=
# Wall-clock seconds after which a target still running is killed and reported as failed
# with its last input (default: FUZZ_SECONDS + 120, or 600 with FUZZ_RUNS).
FUZZ_TARGET_LIMIT ?=

.PHONY: test run deps configure build configure-asan build-asan configure-fuzz fuzz

# Every test in the normal build and again under AddressSanitizer and UBSan; the last line
# is the summary of both.
test: build build-asan
	scripts/run-tests $(JOBS) $(BUILD) $(ASAN_BUILD)

# Only the console program is built for the run: the first command stays quick on a fresh
# clone (make test builds the rest).
run: configure
	cmake --build $(BUILD) -j$(JOBS) --target rivanoc grafel-2006
	scripts/run-example $(BUILD)

build: configure
	cmake --build $(BUILD) -j$(JOBS)

configure: deps
	@if [ ! -f $(BUILD)/build.ninja ]; then cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release; fi

build-asan: configure-asan
	cmake --build $(ASAN_BUILD) -j$(JOBS)

configure-asan: deps
	@if [ ! -f $(ASAN_BUILD)/build.ninja ]; then cmake -S . -B $(ASAN_BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=Release -DRVS_SANITIZE=ON -DRVS_BUILD_BENCH=OFF; fi

# libFuzzer runs of the fuzz targets (clang), FUZZ_SECONDS each.
fuzz: configure-fuzz
	cmake --build $(FUZZ_BUILD) -j$(JOBS) --target rvs_fuzz
	FUZZ_JOBS=$(FUZZ_JOBS) FUZZ_RUNS=$(FUZZ_RUNS) FUZZ_TARGET_LIMIT=$(FUZZ_TARGET_LIMIT) \
	  scripts/run-fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

configure-fuzz: deps
	@if [ ! -f $(FUZZ_BUILD)/build.ninja ]; then CXX=clang++-16 cmake -S . -B $(FUZZ_BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=Release -DRVS_FUZZ_ENGINE=ON -DRVS_BUILD_TESTS=OFF \
	  -DRVS_BUILD_BENCH=OFF -DRVS_WITH_QT=OFF; fi

deps:
	@scripts/install-deps
