#!/usr/bin/env bash
# CI: the whole test suite, pty tests included, built with AddressSanitizer
# and UndefinedBehaviorSanitizer (-DKORVEL_SANITIZE=ON) in build-asan.
#
# gcc leaves the float-to-integer overflow check out of -fsanitize=undefined,
# so it is asked for on its own.  Any report of a sanitizer ends the test
# that made it as a failure.  Extra arguments go to ctest (for example
# -E '^pty\.' to leave the pseudo-terminal tests out).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${SANITIZE_BUILD:-build-asan}
./tools/install-test-deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS=-fsanitize=float-cast-overflow >/dev/null
cmake --build "$build" -j "$(nproc)"

asan=abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# What libraries keep for the whole process is not a leak of the program's.
export LSAN_OPTIONS=suppressions=$PWD/tools/lsan-suppressions.txt:print_suppressions=0
cd "$build"
# The unit tests with leak checking.  The runs of the real binary in a
# pseudo-terminal go without it: the leak check at exit stops the process's
# threads with a helper that a hang-up or a signal arriving at that moment
# can leave waiting for ever.
ASAN_OPTIONS=$asan:detect_leaks=1 ctest --output-on-failure -j "$(nproc)" -E '^pty\.' "$@"
ASAN_OPTIONS=$asan:detect_leaks=0 ctest --output-on-failure -j "$(nproc)" -R '^pty\.' "$@"
