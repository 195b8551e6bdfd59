# shellcheck shell=bash
# Sourced by run.sh and gallery.sh: start_xvfb FIRST SIZE DIR starts Xvfb on the
# first free display number from FIRST (as xvfb-run picks one) with a cookie
# only this run knows (in DIR), screen SIZE (e.g. 480x800), and waits for it.
# Sets DISPLAY, XAUTHORITY and xvfb (the server's pid).
start_xvfb() {
  local n=$1 size=$2 dir=$3
  while [[ -e "/tmp/.X$n-lock" || -e "/tmp/.X11-unix/X$n" ]]; do n=$((n + 1)); done
  export XAUTHORITY="$dir/Xauthority"
  : >"$XAUTHORITY"
  xauth -q -f "$XAUTHORITY" add ":$n" . "$(mcookie)"
  Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp -auth "$XAUTHORITY" >"$dir/Xvfb.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do
    [[ -e "/tmp/.X11-unix/X$n" ]] && break
    kill -0 "$xvfb" 2>/dev/null || { cat "$dir/Xvfb.log" >&2; return 1; }
    sleep 0.1
  done
  export DISPLAY=":$n"
}
