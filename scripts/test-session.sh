#!/usr/bin/env bash
# Runs a command inside a throw-away desktop session for tests:
#   scripts/test-session.sh CMD [ARGS...]
# A fresh temporary HOME (with the XDG folders and a 0700 runtime folder), the
# offscreen Qt platform and a private D-Bus session bus on which
# gnome-keyring-daemon serves the Secret Service with an unlocked default
# "login" collection, so that tests can store secrets without any prompt.
# Exits with the command's exit code; nothing is written outside the
# temporary folder, which is removed afterwards.
# Needs the Debian packages dbus-daemon, dbus-bin and gnome-keyring.
set -euo pipefail

die() {
  echo "test-session: $*" >&2
  exit 125
}

# Prints a method's reply values, one per line, without D-Bus type names.
bus_call() {
  dbus-send --session --reply-timeout=10000 --print-reply=literal "$@" | sed -e 's/^ *//' -e 's/^variant *//'
}

# Stage two, inside dbus-run-session: start the keyring, check it, run the command.
if [[ "${KVR_TEST_SESSION_STAGE:-}" == inner ]]; then
  unset KVR_TEST_SESSION_STAGE
  keyring_pid=
  # shellcheck disable=SC2317  # runs from the trap
  stop_keyring() {
    if [[ -n "$keyring_pid" ]]; then
      kill "$keyring_pid" 2>/dev/null || true
      wait "$keyring_pid" 2>/dev/null || true
    fi
  }
  trap stop_keyring EXIT

  # The password only has to unlock this session's keyring; nobody needs it again.
  password=$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')
  printf '%s' "$password" |
    gnome-keyring-daemon --foreground --unlock --components=secrets \
      >"$XDG_RUNTIME_DIR/gnome-keyring.log" 2>&1 &
  keyring_pid=$!
  unset password

  # The bus has no service activation, so asking never starts a second keyring.
  for _ in $(seq 100); do
    if [[ "$(bus_call --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null)" == "boolean true" ]]; then
      break
    fi
    kill -0 "$keyring_pid" 2>/dev/null || break
    sleep 0.1
  done

  secrets() {
    bus_call --dest=org.freedesktop.secrets "$@"
  }
  if ! default=$(secrets /org/freedesktop/secrets org.freedesktop.Secret.Service.ReadAlias string:default 2>&1); then
    cat "$XDG_RUNTIME_DIR/gnome-keyring.log" >&2 || true
    die "gnome-keyring-daemon did not start its Secret Service: $default"
  fi
  login=/org/freedesktop/secrets/collection/login
  if [[ "$default" != "$login" ]]; then
    # An older keyring may leave the alias unset: point it at the login collection.
    secrets /org/freedesktop/secrets org.freedesktop.Secret.Service.SetAlias \
      string:default "objpath:$login" >/dev/null || die "could not make the login collection the default"
  fi
  locked=$(secrets "$login" org.freedesktop.DBus.Properties.Get \
    string:org.freedesktop.Secret.Collection string:Locked) || die "no login collection"
  [[ "$locked" == "boolean false" ]] || die "the login collection is locked: $locked"

  set +e
  "$@"
  status=$?
  set -e
  exit "$status"
fi

[[ $# -gt 0 ]] || {
  echo "usage: $0 CMD [ARGS...]" >&2
  exit 2
}
for tool in dbus-run-session dbus-daemon dbus-send gnome-keyring-daemon; do
  command -v "$tool" >/dev/null || die "$tool is not installed"
done

session=$(mktemp -d "${TMPDIR:-/tmp}/kvr-test-session.XXXXXXXX")
# shellcheck disable=SC2317  # runs from the trap
cleanup() {
  rm -rf -- "$session"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

export HOME="$session/home"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$session/run"
export TMPDIR="$session/tmp"
# Tells tests that they may change the keyring, and where to take turns at it.
export KVR_TEST_SESSION="$session"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$TMPDIR"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen
# Nothing of a desktop the caller may be in leaks into the session.
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL SSH_AUTH_SOCK \
  XDG_SESSION_ID XDG_SESSION_TYPE XDG_CURRENT_DESKTOP

# The bus listens inside the session folder (not an abstract socket or /tmp)
# and activates no services.
cat >"$session/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$XDG_RUNTIME_DIR</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF

set +e
KVR_TEST_SESSION_STAGE=inner dbus-run-session --config-file="$session/bus.conf" -- \
  bash "${BASH_SOURCE[0]}" "$@"
status=$?
set -e
exit "$status"
