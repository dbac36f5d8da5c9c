# The two commands of the README:
#   make run   builds the program and starts it
#   make test  installs what the tests need (Debian packages), builds and runs every test
#              (also under the sanitizers, and a short fuzz run)
# Also:
#   make sample  remakes sample/*.DAT from sample/family.txt
#   make bench   builds Release, runs the benchmarks, writes bench/RESULTS.md
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all build run test check deps clean sample bench

all: build

build:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run:
	@./tools/install-test-deps.sh --build-only
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target korvel
	$(BUILD)/korvel

deps:
	@./tools/install-test-deps.sh

# Every test: the suite under AddressSanitizer and UndefinedBehaviorSanitizer,
# a short fuzz run of each fuzz target, then the suite of the normal build.
test: deps build
	tools/ci-sanitize.sh
	fuzz/run.sh
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The normal build's suite alone.
check: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

sample:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target korvel_mkdb
	$(BUILD)/korvel_mkdb sample/family.txt sample

bench: deps
	bench/run.sh

clean:
	rm -rf $(BUILD)
