#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into $BUILD_DIR (default:
# build-fuzz) and runs each on its seed corpus for FUZZ_SECONDS (default 30)
# seconds. A crash, a sanitizer report or a broken property fails the run
# and leaves the input beside the corpus, in $BUILD_DIR/findings/<name>/.
# Targets named as arguments run alone. What a run learns stays in
# $BUILD_DIR/corpus/<name>/; the seeds in fuzz/corpus/ are only read.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-30}

bash "$root/scripts/deps.sh"
bash "$root/scripts/deps.sh" clang-14 libclang-rt-14-dev
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZR5310_FUZZ=ON -DZR5310_BUILD_TESTS=OFF -DZR5310_BUILD_BENCH=OFF
cmake --build "$build" --target fuzzers

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in "$root"/fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi
# The targets' temporary folders: in memory where the system has a place
# for it, since some fuzzers write files on every input.
[ -n "${TMPDIR:-}" ] || [ ! -w /dev/shm ] || export TMPDIR=/dev/shm
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for name in "${targets[@]}"; do
  mkdir -p "$build/corpus/$name" "$build/findings/$name"
  echo "fuzz_$name: ${seconds} s"
  log="$build/findings/$name/last-run.log"
  status=0
  "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/findings/$name/" "$build/corpus/$name" "$root/fuzz/corpus/$name" >"$log" 2>&1 ||
    status=$?
  grep -E '^#[0-9]+[[:space:]]+DONE' "$log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log"
    echo "fuzz_$name failed; the input is in $build/findings/$name/"
    exit 1
  fi
done
echo "fuzzers: ${#targets[@]} passed, 0 failed"
