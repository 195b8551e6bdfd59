#!/usr/bin/env bash
# Builds the client and runs every test, headless, inside a throw-away
# desktop session (private D-Bus bus, unlocked gnome-keyring, temporary HOME).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
build=${KVR_BUILD_DIR:-build}
jobs=$(nproc)
exec scripts/test-session.sh ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
