#!/usr/bin/env bash
# A short fuzz run of every target, for CI.
#
# Builds the fuzz targets with clang 14 in build-fuzz (-DKORVEL_FUZZ=ON) and
# runs them side by side for FUZZ_SECONDS seconds each (default 25), each
# from its starting corpus in fuzz/corpus/<target>/.  New inputs go to a
# working corpus in the build directory, never into the repository.  Exits non-zero
# when a target finds a crash, a failed check, a leak or a hang; the input is
# kept as build-fuzz/fuzz-artifacts/<target>-crash-* (replay it with
# build-fuzz/fuzz/fuzz_<target> <file>).
#
#   fuzz/run.sh                 all targets, 25 s each
#   FUZZ_SECONDS=300 fuzz/run.sh run names
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-25}
build=${FUZZ_BUILD:-build-fuzz}
cxx=${FUZZ_CXX:-clang++-14}
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(records dates names run export import kinship drawing commands query database)

# clang 14 and its runtime (libFuzzer, sanitizers), from Debian.
if ! command -v "$cxx" >/dev/null || [ -z "$(ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a 2>/dev/null)" ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq clang-14 libclang-rt-14-dev
fi

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DKORVEL_FUZZ=ON -DKORVEL_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target $(printf 'fuzz_%s ' "${targets[@]}") >/dev/null

artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"
pids=()
for t in "${targets[@]}"; do
  work="$build/fuzz-corpus/$t"
  mkdir -p "$work"
  dict=()
  [ -f "fuzz/$t.dict" ] && dict=(-dict="fuzz/$t.dict")
  "$build/fuzz/fuzz_$t" "$work" "fuzz/corpus/$t" "${dict[@]}" \
    -max_total_time="$seconds" -seed="${FUZZ_SEED:-1}" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -print_final_stats=1 -artifact_prefix="$artifacts/$t-" >"$build/fuzz-$t.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "fuzz_$t: $(grep -E '^Done [0-9]+ runs' "$build/fuzz-$t.log" || echo done)"
  else
    status=1
    echo "fuzz_$t: FAILED, see $build/fuzz-$t.log and $artifacts/"
    grep -E 'ERROR|check failed|runtime error|SUMMARY|Test unit written' "$build/fuzz-$t.log" | head -20
  fi
done
exit $status
