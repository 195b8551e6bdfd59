#!/usr/bin/env bash
# Builds the client and the local protocol server, starts the server on
# 127.0.0.1:5131 ($KVR_SERVER_PORT) and runs the client against it; the server
# stops when the client ends (close its window, or Ctrl+C here).
# The client shows on the caller's display. Without a D-Bus session it runs in
# a private one with its own keyring for this run only (scripts/test-session.sh),
# still on the caller's display; without any display it starts a virtual one
# (Xvfb) and says where the window is.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KVR_BUILD_DIR:-build}

# Links of the scheme "tarvelion" (the checkout pages hand their results back
# with them) start the built client, which passes them to the running one: a
# .desktop file in the user's applications folder, registered with xdg-mime.
register_scheme() {
  local apps=${XDG_DATA_HOME:-$HOME/.local/share}/applications client
  client=$(realpath "$build/kvr")
  mkdir -p "$apps"
  cat >"$apps/kvr-tarvelion.desktop" <<EOF
[Desktop Entry]
Type=Application
Name=澜途达租赁
Exec=env "KVR_LINKS_SOCKET=$KVR_LINKS_SOCKET" "$client" %u
MimeType=x-scheme-handler/tarvelion;
NoDisplay=true
Terminal=false
EOF
  xdg-mime default kvr-tarvelion.desktop x-scheme-handler/tarvelion 2>/dev/null \
    || echo "xdg-mime failed: links of tarvelion: may not reach the client" >&2
}

# Inside the private session: put back what the session wrapper took away.
if [[ "${KVR_RUN_STAGE:-}" == inner ]]; then
  register_scheme
  unset KVR_RUN_STAGE QT_QPA_PLATFORM
  [[ -z "${KVR_RUN_DISPLAY:-}" ]] || export DISPLAY="$KVR_RUN_DISPLAY"
  [[ -z "${KVR_RUN_WAYLAND_DISPLAY:-}" ]] || export WAYLAND_DISPLAY="$KVR_RUN_WAYLAND_DISPLAY"
  [[ -z "${KVR_RUN_QPA:-}" ]] || export QT_QPA_PLATFORM="$KVR_RUN_QPA"
  unset KVR_RUN_DISPLAY KVR_RUN_WAYLAND_DISPLAY KVR_RUN_QPA
  exec "$build/kvr" "$@"
fi

scripts/deps.sh
scripts/build.sh --target kvr kvr-server
# One socket for the hand-over, whichever session the client runs in.
export KVR_LINKS_SOCKET="${KVR_LINKS_SOCKET:-${XDG_RUNTIME_DIR:-${TMPDIR:-/tmp}}/kvr-links-$(id -u)}"
register_scheme
port=${KVR_SERVER_PORT:-5131}

# The member walks the district unless a position source was configured.
config=${KVR_CONFIG:-${XDG_CONFIG_HOME:-$HOME/.config}/kvr/settings.ini}
if [[ -z "${KVR_LOCATION_FIXED:-}${KVR_LOCATION_NMEAFILE:-}" ]] \
   && ! grep -qsE '^[[:space:]]*(fixed|nmeaFile)[[:space:]]*=' "$config"; then
  export KVR_LOCATION_NMEAFILE="$PWD/resources/location/walk.nmea"
fi

# The photo library opens at the sample photos unless a folder was configured.
if [[ -z "${KVR_PHOTOS_STARTFOLDER:-}" ]] && ! grep -qsE '^[[:space:]]*startFolder[[:space:]]*=' "$config"; then
  export KVR_PHOTOS_STARTFOLDER="$PWD/tools/server/sample-photos"
fi

server=
xvfb=
xdir=
# shellcheck disable=SC2317  # runs from the trap
stop() {
  for pid in $server $xvfb; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  [[ -z "$xdir" ]] || rm -rf -- "$xdir"
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Extra server options, e.g. KVR_SERVER_ARGS="--apk-version 1.0.1" for the update offer in 设置.
read -ra server_args <<<"${KVR_SERVER_ARGS:-}"
"$build/tools/server/kvr-server" --port "$port" "${server_args[@]}" &
server=$!
for _ in $(seq 50); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  kill -0 "$server" 2>/dev/null || exit 1
  sleep 0.1
done
export KVR_BASE_URL="http://127.0.0.1:$port/"
export KVR_SHARE_DOWNLOADPAGE="${KVR_SHARE_DOWNLOADPAGE:-http://127.0.0.1:$port/comment/AppDownload}"

# Offscreen would hide the window; a real display is what this script is for.
if [[ "${QT_QPA_PLATFORM:-}" == offscreen ]]; then unset QT_QPA_PLATFORM; fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  xdir=$(mktemp -d "${TMPDIR:-/tmp}/kvr-run.XXXXXXXX")
  source scripts/xvfb.sh
  start_xvfb 99 480x800 "$xdir" || exit 1
  cat >&2 <<EOF
No display: the client runs on the virtual display $DISPLAY (Xvfb, 480x800), visible to nobody.
  picture of it:   DISPLAY=$DISPLAY XAUTHORITY=$XAUTHORITY import -window root kvr.png   (ImageMagick)
  work with it:    x11vnc -display $DISPLAY -auth $XAUTHORITY -localhost, then a VNC viewer on localhost
Stop the client with Ctrl+C here.
EOF
fi

status=0
if [[ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]]; then
  echo "No D-Bus session: the remembered login lives in a keyring for this run only." >&2
  # The wrapper empties the environment of any display and gives a new HOME:
  # hand the display over, with an absolute Wayland socket and the X cookie file.
  if [[ -n "${WAYLAND_DISPLAY:-}" && "$WAYLAND_DISPLAY" != /* ]]; then
    WAYLAND_DISPLAY="${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/$WAYLAND_DISPLAY"
  fi
  if [[ -n "${DISPLAY:-}" && -z "${XAUTHORITY:-}" && -f "$HOME/.Xauthority" ]]; then
    export XAUTHORITY="$HOME/.Xauthority"
  fi
  KVR_RUN_STAGE=inner KVR_RUN_DISPLAY="${DISPLAY:-}" KVR_RUN_WAYLAND_DISPLAY="${WAYLAND_DISPLAY:-}" \
    KVR_RUN_QPA="${QT_QPA_PLATFORM:-}" scripts/test-session.sh bash "$0" "$@" || status=$?
else
  "$build/kvr" "$@" || status=$?
fi
exit "$status"
