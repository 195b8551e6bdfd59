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
  # intercept_tls_get_addr=0: this compiler's runtime takes some dynamic TLS
  # blocks of plugins for an old glibc layout and reads a bogus range from them,
  # and the leak checker's tracer then crashes at exit ("Tracer caught signal
  # 11") in a test that passed.
  export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1:intercept_tls_get_addr=0
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
  cmake --build "$build"
else
  KVR_BUILD_DIR=$build scripts/build.sh
fi
exec scripts/test-session.sh ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
