# The two commands of the README:
#   make run   builds the program and starts it
#   make test  installs what the tests need (Debian packages), builds and runs every test
# Also:
#   make sample  remakes sample/*.DAT from sample/family.txt
#   make bench   builds Release, runs the benchmarks, writes bench/RESULTS.md
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all build run test deps clean sample bench

all: build

build:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/korvel

deps:
	@./tools/install-test-deps.sh

test: deps build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

sample:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target korvel_mkdb
	$(BUILD)/korvel_mkdb sample/family.txt sample

bench: deps
	bench/run.sh

clean:
	rm -rf $(BUILD)
