#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/, clang, libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz ($KVR_FUZZ_BUILD_DIR) and runs
# each for SECONDS (default 30), from its seeds in fuzz/corpus/<target>/, up
# to $KVR_FUZZ_JOBS (default: the processor count) at once.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# Fails on a crash, a failed check, a leak or an input slower than 1 s; the
# input is kept as build-fuzz/artifacts/<target>/crash-…, leak-… or timeout-….
# Inputs found along the way grow build-fuzz/corpus/<target>/, which later
# runs start from.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
[[ "$seconds" =~ ^[0-9]+$ && "$seconds" -gt 0 ]] || { echo "usage: scripts/fuzz.sh [SECONDS] [TARGET...]" >&2; exit 2; }
shift || true
scripts/deps.sh
build=${KVR_FUZZ_BUILD_DIR:-build-fuzz}
if [[ ! -f "$build/build.ninja" ]]; then
  CC=clang CXX=clang++ cmake -S fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build"

targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  for d in fuzz/corpus/*/; do targets+=("$(basename "$d")"); done
fi
jobs=${KVR_FUZZ_JOBS:-$(nproc)}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"

run_one() {
  local t=$1 out=$build/artifacts/$1
  mkdir -p "$out" "$build/corpus/$t"
  rm -rf "${out:?}"/*
  # The seeds are read, never written: new inputs go to the build's corpus.
  "$build/fuzz_$t" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$out/" "$build/corpus/$t" "fuzz/corpus/$t" >"$out/log" 2>&1
  local rc=$? runs found
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/log")
  # The timeout is wall time: on a busy machine a quick input can be stalled
  # past it. Only an input that is slow again when replayed alone fails.
  found=$(ls "$out" | grep -v '^log$' || true)
  if [[ $rc -ne 0 && -n "$found" ]] && ! grep -qv '^timeout-' <<<"$found"; then
    if "$build/fuzz_$t" -timeout=1 "$out"/timeout-* >"$out/replay.log" 2>&1; then
      printf '%-16s ok      %12s inputs  (stopped early: a stall past 1 s on an input that replays in %s)\n' \
        "$t" "${runs:-?}" "$(sed -n 's/^Executed .* in //p' "$out/replay.log" | head -1)"
      mkdir -p "$out/stalled" && mv "$out"/timeout-* "$out/stalled/"
      return 0
    fi
  fi
  if [[ $rc -eq 0 ]]; then
    printf '%-16s ok      %12s inputs\n' "$t" "${runs:-?}"
  else
    printf '%-16s FAILED  %12s inputs  %s\n' "$t" "${runs:-?}" "$(ls "$out" | grep -E '^(crash|leak|timeout|oom|slow-unit)-' | sed "s|^|$out/|" | tr '\n' ' ')"
    grep -E 'ERROR|check failed|runtime error|SUMMARY' "$out/log" | head -5 | sed 's/^/    /'
  fi
  return $rc
}
export -f run_one
export build seconds

echo "fuzz: ${#targets[@]} targets, ${seconds} s each, $jobs at a time"
status=0
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}' || status=1
if [[ $status -eq 0 ]]; then
  echo "fuzz: PASSED (${#targets[@]} targets)"
else
  echo "fuzz: FAILED (logs and inputs in $build/artifacts/<target>/)"
fi
exit $status
