#!/usr/bin/env bash
# A picture of every screen: runs the screen walk of the label census
# (tests/census) on a virtual display (Xvfb, 375x667) against kvr-server with
# its built-in sample data, takes the display's picture after each stop (so
# pages another process draws show too) and writes build/gallery/NN.png with
# build/gallery/index.html, a grid of them with their screen class names.
#   scripts/gallery.sh            then open build/gallery/index.html in a browser
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KVR_BUILD_DIR:-build}

# Inside the private session (scripts/test-session.sh): back on the virtual display.
if [[ "${KVR_GALLERY_STAGE:-}" == inner ]]; then
  unset KVR_GALLERY_STAGE
  export DISPLAY="$KVR_GALLERY_DISPLAY" XAUTHORITY="$KVR_GALLERY_XAUTHORITY" QT_QPA_PLATFORM=xcb
  exec "$build/tests/test_census" --gtest_filter='Gallery.*' --gtest_brief=1
fi

scripts/deps.sh
scripts/build.sh --target test_census kvr-server kvr_webengine
out="$PWD/$build/gallery"
rm -rf -- "$out"
mkdir -p "$out"

server=
xvfb=
xdir=$(mktemp -d "${TMPDIR:-/tmp}/kvr-gallery.XXXXXXXX")
# shellcheck disable=SC2317  # runs from the trap
stop() {
  for pid in $server $xvfb; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf -- "$xdir"
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The screen is the window's size: the display's picture is the window.
source scripts/xvfb.sh
start_xvfb "${KVR_GALLERY_DISPLAY_NUMBER:-99}" 375x667 "$xdir" || exit 1

port=${KVR_SERVER_PORT:-5139}
# A newer version on the server: the start-up screen shows its update offer.
"$build/tools/server/kvr-server" --port "$port" --apk-version 99.0 2>"$xdir/server.log" &
server=$!
for _ in $(seq 50); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  kill -0 "$server" 2>/dev/null || { cat "$xdir/server.log" >&2; exit 1; }
  sleep 0.1
done

start=$SECONDS
status=0
KVR_GALLERY_STAGE=inner KVR_GALLERY_DISPLAY="$DISPLAY" KVR_GALLERY_XAUTHORITY="$XAUTHORITY" \
  KVR_GALLERY_DIR="$out" KVR_GALLERY_SERVER="http://127.0.0.1:$port/" \
  scripts/test-session.sh bash "$0" || status=$?
echo "gallery: $(find "$out" -name '*.png' | wc -l) pictures in $((SECONDS - start)) s: open $out/index.html" >&2
exit "$status"
