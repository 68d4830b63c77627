#!/usr/bin/env bash
# Runs a command inside a private headless GNOME Shell session: GNOME Shell 43 on Wayland with one
# virtual 1280x800 monitor and Xwayland, a D-Bus session bus of its own (on which the accessibility
# bus comes up by activation) and a private bus standing in for the system bus, which the shell
# needs and these machines do not run. Everything started here is stopped by process id when the
# command ends.
#
# A stale /run/systemd/seats makes the shell ask logind, which is not there: as root the shell runs
# in a mount namespace of its own with an empty /run/systemd.
#
# As root (CI) the session and the command run as the ordinary user dorv-gnome, made once. That
# user cannot read a build tree under /root: what the command must run is copied into the run's
# private folder (--copy PATH, a file or a folder), and every word of the command that names a
# copied path is replaced by the copy's path.
#
# --extension DIR installs the GNOME Shell extension in DIR (its uuid read from its metadata.json)
# into the user's extension folder and enables it before the shell starts, as a user who installed
# it and logged in would have it; --extension-disabled installs it turned off, even where the
# system enables it by default. Without --extension, the one the system has installed serves, as
# the system's default enables it or not. The extension serves the program installed beside it,
# <prefix>/bin/dorv-computer-use: the program the command runs is linked there, as
# $HOME/.local/bin/dorv-computer-use, or the one --program PATH names (for a command that runs it
# under a debugger or another wrapper). --test-extension DIR
# installs and enables another extension, one of the tests' own.
#
# Inside, the command finds WAYLAND_DISPLAY, DISPLAY and XAUTHORITY (Xwayland's),
# DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR and HOME (all private) and TEST_RUN_DIR, and nothing
# else of the caller's environment but PATH and the variables named by --keep NAME.
set -uo pipefail

usage() {
  echo "usage: $0 [--extension DIR [--extension-disabled] [--program PATH]] [--test-extension DIR]" \
    "[--copy PATH]... [--keep NAME]..." \
    "[--] command [args...]" >&2
  exit 2
}

extension=
enabled=1
program=
test_extensions=()
copies=()
kept=()
while [ $# -gt 0 ]; do
  case "$1" in
    --extension) extension=${2:-}; shift 2 || usage ;;
    --extension-disabled) enabled=0; shift ;;
    --program) program=${2:-}; shift 2 || usage ;;
    --test-extension) test_extensions+=("${2:-}"); shift 2 || usage ;;
    --copy) copies+=("${2:-}"); shift 2 || usage ;;
    --keep) kept+=("${2:-}"); shift 2 || usage ;;
    --) shift; break ;;
    -*) usage ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || usage
# An extension's uuid, from its metadata.json.
extension_uuid() {
  [ -f "$1/metadata.json" ] || { echo "$0: no extension in $1" >&2; exit 2; }
  python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["uuid"])' "$1/metadata.json" || exit 2
}
[ -n "$extension" ] && { uuid=$(extension_uuid "$extension") || exit 2; }
test_uuids=()
for dir in "${test_extensions[@]}"; do
  test_uuid=$(extension_uuid "$dir") || exit 2
  test_uuids+=("$test_uuid")
done

source "$(dirname "$0")/session_user.sh"
become_session_user dorv-gnome

RUN=$(mktemp -d /tmp/dorv-gnome.XXXXXX)
mkdir -p "$RUN/home/.local/share/gnome-shell/extensions" "$RUN/home/.local/bin" "$RUN/runtime" "$RUN/bin"
chmod 700 "$RUN" "$RUN/runtime"
pids=()

# The process ids of every connection on a private bus but the bus's own.
bus_peers() {
  local address=$1 name pid
  for name in $("${as_user[@]}" env -i DBUS_SESSION_BUS_ADDRESS="$address" timeout 2 \
      dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.ListNames 2>/dev/null |
      awk -F'"' '/string ":/ {print $2}'); do
    pid=$("${as_user[@]}" env -i DBUS_SESSION_BUS_ADDRESS="$address" timeout 2 \
      dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
      org.freedesktop.DBus.GetConnectionUnixProcessID string:"$name" 2>/dev/null | awk '/uint32/ {print $2}')
    [ -n "$pid" ] && echo "$pid"
  done
}

cleanup() {
  # What D-Bus activation started (the accessibility bus, dconf, the shell's helpers...) is found
  # by the process id of every connection still on the private buses; the shell's own children
  # (Xwayland) by their parent.
  local peers=()
  for bus in bus system-bus; do
    [ -S "$RUN/runtime/$bus" ] && mapfile -t -O ${#peers[@]} peers < <(bus_peers "unix:path=$RUN/runtime/$bus")
  done
  if [ -n "${shell_pid:-}" ]; then
    mapfile -t -O ${#peers[@]} peers < <(ps -o pid= --ppid "$shell_pid" 2>/dev/null)
    peers+=("$shell_pid")
  fi
  pids+=("${peers[@]}")
  stop_pids
  rm -rf "$RUN"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# What the command runs, copied where the user can read it.
copy_for_user "$@"

if [ -n "$extension" ]; then
  cp -a "$extension" "$RUN/home/.local/share/gnome-shell/extensions/$uuid" || exit 1
  [ -n "$program" ] && program=${copied[$program]:-$program}
  program=$(command -v "${program:-${command[0]}}") || { echo "$0: no such program: ${program:-${command[0]}}" >&2; exit 2; }
  ln -s "$(readlink -f "$program")" "$RUN/home/.local/bin/dorv-computer-use" || exit 1
fi

for i in "${!test_extensions[@]}"; do
  cp -a "${test_extensions[$i]}" "$RUN/home/.local/share/gnome-shell/extensions/${test_uuids[$i]}" || exit 1
done

[ "$(id -u)" -eq 0 ] && chown -R "$user:" "$RUN"

base_env=(HOME="$RUN/home" XDG_RUNTIME_DIR="$RUN/runtime" PATH="$PATH" LANG=C.UTF-8
  DBUS_SESSION_BUS_ADDRESS="unix:path=$RUN/runtime/bus")

"${as_user[@]}" env -i "${base_env[@]}" dbus-daemon --session --nofork --address="unix:path=$RUN/runtime/bus" \
  >/dev/null 2>&1 &
pids+=($!)
"${as_user[@]}" env -i "${base_env[@]}" dbus-daemon --config-file=/usr/share/dbus-1/session.conf --nofork \
  --address="unix:path=$RUN/runtime/system-bus" >/dev/null 2>&1 &
pids+=($!)
disown -a
for _ in $(seq 100); do [ -S "$RUN/runtime/bus" ] && [ -S "$RUN/runtime/system-bus" ] && break; sleep 0.05; done

# Settings the shell reads at start: the extensions enabled, and no welcome tour, whose dialog
# would hold the keyboard. Extensions are enabled as the Extensions app does it, added to the
# list the user has, which starts as the system's default (an installed package may enable its
# own there); the extension turned off is taken out of it, as the user turning it off does.
settings=("welcome-dialog-last-shown-version '999'")
wanted=("${test_uuids[@]}")
[ -n "$extension" ] && [ $enabled -eq 1 ] && wanted+=("$uuid")
listed=$("${as_user[@]}" env -i "${base_env[@]}" gsettings get org.gnome.shell enabled-extensions) ||
  { echo "$0: gsettings failed" >&2; exit 1; }
mapfile -t enabled_uuids < <(python3 -c 'import ast, sys
listed = ast.literal_eval(sys.argv[1].removeprefix("@as "))
off, wanted = sys.argv[2], sys.argv[3:]
print(*[u for u in listed if u != off and u not in wanted] + wanted, sep="\n")' "$listed" \
  "$([ $enabled -eq 0 ] && echo "${uuid:-}")" "${wanted[@]}")
if [ ${#wanted[@]} -gt 0 ] || [ $enabled -eq 0 ]; then
  list="@as []"
  [ ${#enabled_uuids[@]} -gt 0 ] && list="[$(printf "'%s'," "${enabled_uuids[@]}" | sed 's/,$//')]"
  settings+=("enabled-extensions $list")
fi
for setting in "${settings[@]}"; do
  key=${setting%% *}
  "${as_user[@]}" env -i "${base_env[@]}" gsettings set org.gnome.shell "$key" "${setting#* }" ||
    { echo "$0: gsettings failed" >&2; exit 1; }
done

shell=("${as_user[@]}" env -i "${base_env[@]}" DBUS_SYSTEM_BUS_ADDRESS="unix:path=$RUN/runtime/system-bus"
  gnome-shell --headless --wayland --virtual-monitor 1280x800 --wayland-display=wayland-gnome)
if [ "$(id -u)" -eq 0 ] && [ -d /run/systemd ]; then
  unshare -m sh -c 'mount -t tmpfs none /run/systemd && exec "$@"' sh "${shell[@]}" >"$RUN/shell.log" 2>&1 &
else
  "${shell[@]}" >"$RUN/shell.log" 2>&1 &
fi
# unshare, sh and setpriv exec each other: this is the shell's process id.
shell_pid=$!
# Stopped by the clean-up, whose SIGKILL bash would otherwise report.
disown
for _ in $(seq 300); do grep -q 'GNOME Shell started' "$RUN/shell.log" && break; sleep 0.05; done
display=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$RUN/shell.log" | head -n 1)
xauthority=$(ls "$RUN/runtime"/.mutter-Xwaylandauth.* 2>/dev/null | head -n 1)
if ! grep -q 'GNOME Shell started' "$RUN/shell.log" || [ -z "$display" ]; then
  echo "$0: GNOME Shell did not start:" >&2
  tail -n 20 "$RUN/shell.log" >&2
  exit 1
fi

# The shell enables extensions once it has started up: the command starts when it has enabled
# every one listed.
for enabled_uuid in "${enabled_uuids[@]}"; do
  for _ in $(seq 100); do
    "${as_user[@]}" env -i "${base_env[@]}" gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
      --method org.gnome.Shell.Extensions.GetExtensionInfo "$enabled_uuid" 2>/dev/null | grep -q "'state': <1.0>" &&
      break
    sleep 0.05
  done
done

keep_env=()
for name in "${kept[@]}"; do [ -n "${!name+x}" ] && keep_env+=("$name=${!name}"); done

"${as_user[@]}" env -i "${base_env[@]}" "${keep_env[@]}" TEST_RUN_DIR="$RUN" WAYLAND_DISPLAY=wayland-gnome \
  DISPLAY="$display" XAUTHORITY="$xauthority" "${command[@]}"
status=$?
exit $status
