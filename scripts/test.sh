#!/usr/bin/env bash
# Builds the client and runs every test, headless, inside a throw-away
# desktop session (private D-Bus bus, unlocked gnome-keyring, temporary HOME).
#   scripts/test.sh [CTEST ARGS...]
#   scripts/test.sh --sanitize [CTEST ARGS...]
# --sanitize builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer
# into build-asan ($KVR_ASAN_BUILD_DIR) and fails on the first report of either,
# or of the leak check at exit.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
build=${KVR_BUILD_DIR:-build}
if [[ "${1:-}" == --sanitize ]]; then
  shift
  build=${KVR_ASAN_BUILD_DIR:-build-asan}
  if [[ ! -f "$build/build.ninja" ]]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKVR_SANITIZE=ON -DKVR_BUILD_BENCH=OFF >/dev/null
  fi
  # Set before building too: the build lists each program's tests by running it.
  export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
  cmake --build "$build"
else
  KVR_BUILD_DIR=$build scripts/build.sh
fi
jobs=$(nproc)
if [[ "$build" != "${KVR_ASAN_BUILD_DIR:-build-asan}" ]]; then
  exec scripts/test-session.sh ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
fi
# The leak checker's own tracer sometimes crashes while it stops the threads
# of a process that passed ("Tracer caught signal 11"), seen only under load.
# While that is all that went wrong (no report of a sanitizer in the log), the
# failed tests run again, up to three times.
log="$build/sanitizer-run.log"
tracer_only() {
  grep -q 'LeakSanitizer has encountered a fatal error' "$log" \
    && ! grep -qE '^(==[0-9]+==ERROR|SUMMARY: (Address|UndefinedBehavior|Leak)Sanitizer)|runtime error:' "$log"
}
status=0
scripts/test-session.sh ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@" 2>&1 | tee "$log" || status=$?
for _ in 1 2 3; do
  [[ $status -ne 0 ]] && tracer_only || break
  echo "The leak checker's tracer crashed; running the tests that failed again." >&2
  status=0
  scripts/test-session.sh ctest --test-dir "$build" --output-on-failure --rerun-failed 2>&1 | tee "$log" || status=$?
done
exit "$status"
