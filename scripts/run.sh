#!/usr/bin/env bash
# Builds the client and the local protocol server, starts the server on
# 127.0.0.1:5131 and runs the client against it; stops the server afterwards.
# Without a desktop session it provides one: a private D-Bus bus with its own
# keyring (for this run only) and, without a display, a virtual one (Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh --target kvr kvr-server
build=${KVR_BUILD_DIR:-build}
port=${KVR_SERVER_PORT:-5131}

if [[ "${KVR_RUN_STAGE:-}" != inner ]]; then
  "$build/tools/server/kvr-server" --host 127.0.0.1 --port "$port" &
  server=$!
  trap 'kill $server 2>/dev/null || true; wait $server 2>/dev/null || true' EXIT
  sleep 0.3
  export KVR_BASE_URL="http://127.0.0.1:$port/"
  # The member walks the district unless a position source was configured.
  config=${KVR_CONFIG:-${XDG_CONFIG_HOME:-$HOME/.config}/kvr/settings.ini}
  if [[ -z "${KVR_LOCATION_FIXED:-}${KVR_LOCATION_NMEAFILE:-}" ]] \
     && ! grep -qsE '^[[:space:]]*(fixed|nmeaFile)[[:space:]]*=' "$config"; then
    export KVR_LOCATION_NMEAFILE="$PWD/resources/location/walk.nmea"
  fi
  export KVR_RUN_STAGE=inner
  if [[ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]]; then
    echo "No desktop session: the remembered login lives in a keyring for this run only." >&2
    scripts/test-session.sh "$0" "$@" || status=$?
    exit "${status:-0}"
  fi
  "$0" "$@" || status=$?
  exit "${status:-0}"
fi

# Inner stage: the server runs and a session bus exists.
if [[ "${QT_QPA_PLATFORM:-}" == offscreen ]]; then unset QT_QPA_PLATFORM; fi
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display: running the client on a virtual screen (Xvfb)." >&2
  exec xvfb-run -a -s "-screen 0 480x800x24" "$build/kvr" "$@"
fi
exec "$build/kvr" "$@"
