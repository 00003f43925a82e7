# The two commands of the README. Everything else is CMake.
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: test run deps configure build

test: build
	scripts/run-tests $(BUILD) $(JOBS)

run: build
	scripts/run-example $(BUILD)

build: configure
	cmake --build $(BUILD) -j$(JOBS)

configure: deps
	@if [ ! -f $(BUILD)/build.ninja ]; then cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release; fi

deps:
	@scripts/install-deps
