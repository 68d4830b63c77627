#!/usr/bin/env bash
# Runs a command inside a private headless sway session: sway (wlroots' headless backend, pixman
# rendering, no input devices, Xwayland started on the first X client) with a D-Bus session bus of
# its own, on which the accessibility bus comes up by activation. Everything started here is
# stopped by process id when the command ends.
#
# sway refuses to run as root, so as root (CI) the session and the command run as the ordinary
# user dorv-sway, made once. That user cannot read a build tree under /root: what the command
# must run is copied into the run's private folder (--copy PATH, a file or a folder; files land
# side by side), and every word of the command that names a copied path, alone or as the value of
# NAME=PATH, is replaced by the copy's path.
#
# Inside, the command finds WAYLAND_DISPLAY, SWAYSOCK, DISPLAY (Xwayland's),
# DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR and HOME (all private) and TEST_RUN_DIR, and nothing
# else of the caller's environment but PATH and the variables named by --keep NAME.
#
# Options: --scale S       the output's scale (its mode grows with it: the layout stays 1280x800)
#          --outputs 2     a second output of the same size, right of the first
#          --desk PROGRAM  a program that keeps a keyboard and a mouse in the seat while the
#                          session runs (the tests' dorv-desk-devices), as on a real desk
set -uo pipefail

usage() { echo "usage: $0 [--scale S] [--outputs 1|2] [--desk PROGRAM] [--copy PATH]... [--keep NAME]... [--] command [args...]" >&2; exit 2; }

scale=1
outputs=1
desk=
copies=()
kept=()
while [ $# -gt 0 ]; do
  case "$1" in
    --scale) scale=${2:-}; shift 2 || usage ;;
    --outputs) outputs=${2:-}; shift 2 || usage ;;
    --desk) desk=${2:-}; copies+=("$desk"); shift 2 || usage ;;
    --copy) copies+=("${2:-}"); shift 2 || usage ;;
    --keep) kept+=("${2:-}"); shift 2 || usage ;;
    --) shift; break ;;
    -*) usage ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || usage
[[ "$scale" =~ ^[0-9]+(\.[0-9]+)?$ ]] && [[ "$outputs" =~ ^[12]$ ]] || usage

source "$(dirname "$0")/session_user.sh"
become_session_user dorv-sway

RUN=$(mktemp -d /tmp/dorv-sway.XXXXXX)
mkdir -p "$RUN/home" "$RUN/runtime" "$RUN/bin"
chmod 700 "$RUN" "$RUN/runtime"
pids=()

cleanup() {
  # What D-Bus activation started (the accessibility bus, its registry, portals...) is found by
  # the process id of every connection still on the private bus.
  if [ -S "$RUN/runtime/bus" ]; then
    for name in $("${as_user[@]}" env -i DBUS_SESSION_BUS_ADDRESS="unix:path=$RUN/runtime/bus" timeout 2 \
        dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.ListNames 2>/dev/null |
        awk -F'"' '/string ":/ {print $2}'); do
      pid=$("${as_user[@]}" env -i DBUS_SESSION_BUS_ADDRESS="unix:path=$RUN/runtime/bus" timeout 2 \
        dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.GetConnectionUnixProcessID string:"$name" 2>/dev/null | awk '/uint32/ {print $2}')
      [ -n "$pid" ] && pids+=("$pid")
    done
  fi
  stop_pids
  rm -rf "$RUN"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# What the command runs, copied where the user can read it.
copy_for_user "$@"

# Output modes are device pixels: the layout stays 1280x800 at any scale.
width=$(awk -v s="$scale" 'BEGIN { printf "%d", 1280 * s + 0.5 }')
height=$(awk -v s="$scale" 'BEGIN { printf "%d", 800 * s + 0.5 }')
{
  echo "output HEADLESS-1 mode ${width}x${height} position 0 0 scale $scale"
  echo "output HEADLESS-2 mode ${width}x${height} position 1280 0 scale $scale"
  echo "xwayland enable"
  # Children of sway see its session: the Wayland display, the IPC socket, Xwayland's display.
  echo "exec $RUN/session.sh"
} > "$RUN/sway.conf"
cat > "$RUN/session.sh" <<SESSION
#!/bin/sh
printf '%s\\n' "\$WAYLAND_DISPLAY" "\$SWAYSOCK" "\$DISPLAY" > "$RUN/session.tmp" && mv "$RUN/session.tmp" "$RUN/session"
SESSION
chmod 755 "$RUN/session.sh"

[ "$(id -u)" -eq 0 ] && chown -R "$user:" "$RUN"

base_env=(HOME="$RUN/home" XDG_RUNTIME_DIR="$RUN/runtime" PATH="$PATH" LANG=C.UTF-8
  DBUS_SESSION_BUS_ADDRESS="unix:path=$RUN/runtime/bus")

"${as_user[@]}" env -i "${base_env[@]}" dbus-daemon --session --nofork --address="unix:path=$RUN/runtime/bus" \
  >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$RUN/runtime/bus" ] && break; sleep 0.05; done

"${as_user[@]}" env -i "${base_env[@]}" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  WLR_HEADLESS_OUTPUTS="$outputs" sway -c "$RUN/sway.conf" >"$RUN/sway.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do [ -s "$RUN/session" ] && break; sleep 0.05; done
if [ ! -s "$RUN/session" ]; then
  echo "$0: sway did not start:" >&2
  tail -n 20 "$RUN/sway.log" >&2
  exit 1
fi
mapfile -t session < "$RUN/session"
session_env=(WAYLAND_DISPLAY="${session[0]}" SWAYSOCK="${session[1]}" DISPLAY="${session[2]}")

if [ -n "$desk" ]; then
  "${as_user[@]}" env -i "${base_env[@]}" "${session_env[@]}" "${copied[$desk]}" >"$RUN/desk" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do grep -q ready "$RUN/desk" && break; sleep 0.05; done
  grep -q ready "$RUN/desk" || { echo "$0: the desk's devices did not come up" >&2; exit 1; }
fi

keep_env=()
for name in "${kept[@]}"; do [ -n "${!name+x}" ] && keep_env+=("$name=${!name}"); done

"${as_user[@]}" env -i "${base_env[@]}" "${keep_env[@]}" TEST_RUN_DIR="$RUN" "${session_env[@]}" "${command[@]}"
status=$?
exit $status
