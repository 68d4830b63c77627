#!/usr/bin/env bash
# Runs a command inside a private headless KDE Plasma Wayland session: KWin on its virtual backend
# (one 1280x800 output, no lock screen, no global shortcuts) with Xwayland, and a D-Bus session bus
# of its own, on which the accessibility bus comes up by activation. Everything started here is
# stopped by process id when the command ends.
#
# /usr/bin/kwin_wayland carries a file capability (cap_sys_resource) that containers cannot grant,
# so its exec fails even as root: KWin runs from a copy, which cp makes without the capability.
#
# As root (CI) the session and the command run as the ordinary user dorv-kwin, made once. That user
# cannot read a build tree under /root: what the command must run is copied into the run's private
# folder (--copy PATH, a file or a folder), and every word of the command that names a copied path
# is replaced by the copy's path.
#
# --desktop-file TEMPLATE authorises the command's program as an installed program is authorised
# in a real Plasma session: the desktop file TEMPLATE, with @PROGRAM_PATH@ replaced by the path of
# the program the command runs, goes into the user's applications folder once KWin runs, and
# kbuildsycoca5 rebuilds the service cache KWin consults. Without it KWin refuses the program its
# restricted interfaces (window capture, fake input), as it refuses one that is not installed.
# --program PATH names that program where the command runs it through another (a test script):
# PATH, or its copy.
#
# Inside, the command finds WAYLAND_DISPLAY, DISPLAY (Xwayland's), DBUS_SESSION_BUS_ADDRESS,
# XDG_RUNTIME_DIR and HOME (all private) and TEST_RUN_DIR, and nothing else of the caller's
# environment but PATH and the variables named by --keep NAME.
set -uo pipefail

usage() {
  echo "usage: $0 [--desktop-file TEMPLATE [--program PATH]] [--copy PATH]... [--keep NAME]... [--] command [args...]" >&2
  exit 2
}

desktop_template=
program=
copies=()
kept=()
while [ $# -gt 0 ]; do
  case "$1" in
    --desktop-file) desktop_template=${2:-}; shift 2 || usage ;;
    --program) program=${2:-}; shift 2 || usage ;;
    --copy) copies+=("${2:-}"); shift 2 || usage ;;
    --keep) kept+=("${2:-}"); shift 2 || usage ;;
    --) shift; break ;;
    -*) usage ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || usage
[ -z "$desktop_template" ] || [ -f "$desktop_template" ] || { echo "$0: no such file: $desktop_template" >&2; exit 2; }

source "$(dirname "$0")/session_user.sh"
become_session_user dorv-kwin

RUN=$(mktemp -d /tmp/dorv-kwin.XXXXXX)
mkdir -p "$RUN/home/.local/share/applications" "$RUN/runtime" "$RUN/bin"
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
  # KWin's children (Xwayland, the session script) go after it, so that it does not start them again.
  [ -s "$RUN/session" ] && pids+=("$(sed -n 3p "$RUN/session")")
  stop_pids
  rm -rf "$RUN"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# What the command runs, copied where the user can read it; KWin too, without its capability.
copy_for_user "$@"
cp /usr/bin/kwin_wayland "$RUN/bin/kwin_wayland" || exit 1

# Started by KWin once its Wayland socket and Xwayland are up: tells their names, then stays, as
# KWin ends with it.
cat > "$RUN/session.sh" <<SESSION
#!/bin/sh
printf '%s\\n' "\$WAYLAND_DISPLAY" "\$DISPLAY" "\$\$" > "$RUN/session.tmp" && mv "$RUN/session.tmp" "$RUN/session"
exec sleep 2147483647
SESSION
chmod 755 "$RUN/session.sh"

[ "$(id -u)" -eq 0 ] && chown -R "$user:" "$RUN"

base_env=(HOME="$RUN/home" XDG_RUNTIME_DIR="$RUN/runtime" PATH="$PATH" LANG=C.UTF-8
  DBUS_SESSION_BUS_ADDRESS="unix:path=$RUN/runtime/bus")

"${as_user[@]}" env -i "${base_env[@]}" dbus-daemon --session --nofork --address="unix:path=$RUN/runtime/bus" \
  >/dev/null 2>&1 &
pids+=($!)
disown
for _ in $(seq 100); do [ -S "$RUN/runtime/bus" ] && break; sleep 0.05; done

"${as_user[@]}" env -i "${base_env[@]}" "$RUN/bin/kwin_wayland" --virtual --width 1280 --height 800 \
  --no-lockscreen --no-global-shortcuts --socket wayland-kwin --xwayland --exit-with-session "$RUN/session.sh" \
  >"$RUN/kwin.log" 2>&1 &
pids+=($!)
# Stopped by the clean-up, whose SIGKILL bash would otherwise report.
disown
for _ in $(seq 200); do [ -s "$RUN/session" ] && break; sleep 0.05; done
if [ ! -s "$RUN/session" ]; then
  echo "$0: KWin did not start:" >&2
  tail -n 20 "$RUN/kwin.log" >&2
  exit 1
fi
mapfile -t session < "$RUN/session"

if [ -n "$desktop_template" ]; then
  name=$(basename "$desktop_template" .in)
  program=${program:+${copied[$program]:-$program}}
  sed "s|@PROGRAM_PATH@|${program:-${command[0]}}|g" "$desktop_template" > "$RUN/home/.local/share/applications/$name" || exit 1
  [ "$(id -u)" -eq 0 ] && chown "$user:" "$RUN/home/.local/share/applications/$name"
  "${as_user[@]}" env -i "${base_env[@]}" kbuildsycoca5 >/dev/null 2>&1 || { echo "$0: kbuildsycoca5 failed" >&2; exit 1; }
fi

keep_env=()
for name in "${kept[@]}"; do [ -n "${!name+x}" ] && keep_env+=("$name=${!name}"); done

"${as_user[@]}" env -i "${base_env[@]}" "${keep_env[@]}" TEST_RUN_DIR="$RUN" WAYLAND_DISPLAY="${session[0]}" \
  DISPLAY="${session[1]}" "${command[@]}"
status=$?
exit $status
