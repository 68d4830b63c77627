# Start-up shared by the computer-use benchmarks; sourced, not run. A script calls
#   bench_start <default runs> "$@"
# with its own arguments ([build dir] [runs] [x11|sway|kwin|gnome]) and gets $root, $build, $runs,
# $tool, $sample and a scratch directory $work. Outside a headless desktop the script is run again
# inside a private one: X11's (scripts/with-desktop.sh), sway's (scripts/with-sway.sh), KWin's
# (scripts/with-kwin.sh, the program authorised by its desktop file as an installed one is) or GNOME
# Shell's (scripts/with-gnome.sh, the program served by its extension, the windows counted through
# the tests' own), where the applications run natively on Wayland wherever their toolkit can.
# Applications started with start_app are stopped, and $work removed, when the script ends.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
app_pids=()

bench_start() {
  local default_runs=$1
  shift
  build=$(cd "${1:-$root/build}" && pwd)
  runs=${2:-$default_runs}
  session=${3:-x11}
  if [ -z "${TEST_RUN_DIR:-}" ]; then
    [ "$session" = sway ] && exec "$root/scripts/with-sway.sh" \
      --desk "$build/tests/computer-use/fixtures/desk-devices/dorv-desk-devices" "$0" "$build" "$runs" sway
    [ "$session" = kwin ] && exec "$root/scripts/with-kwin.sh" \
      --desktop-file "$root/computer-use/platform/linux/kwin/dorv-computer-use.desktop.in" \
      --program "$build/computer-use/dorv-computer-use" "$0" "$build" "$runs" kwin
    [ "$session" = gnome ] && exec "$root/scripts/with-gnome.sh" \
      --extension "$root/computer-use/platform/linux/gnome/extension" --program "$build/computer-use/dorv-computer-use" \
      --test-extension "$root/tests/computer-use/fixtures/gnome-shell-eval" "$0" "$build" "$runs" gnome
    exec "$root/scripts/with-desktop.sh" "$0" "$build" "$runs"
  fi
  [ "$session" = x11 ] || export QT_QPA_PLATFORM=wayland MOZ_ENABLE_WAYLAND=1
  tool="$build/computer-use/dorv-computer-use"
  sample="$build/tests/computer-use/fixtures/sample-app/dorv-sample-app"
  work=$(mktemp -d)
  # Some applications may have ended already; the scratch directory goes in any case.
  trap 'kill "${app_pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT
}

# Starts an application in the background; its pid is $!.
start_app() {
  "$@" >/dev/null 2>&1 &
  app_pids+=($!)
}

# Waits until the window manager manages at least $1 windows, then lets the applications finish
# their first paint and appear on the accessibility bus. A loaded machine may take many seconds to
# start an application: a minute passes before the run gives up.
wait_windows() {
  local n
  for _ in $(seq 1200); do
    n=$(managed_windows 2>/dev/null || true)
    [ "$n" -ge "$1" ] && break
    sleep 0.05
  done
  [ "$n" -ge "$1" ] || { echo "only $n of $1 windows appeared" >&2; exit 1; }
  sleep 1
}

# The windows the window manager (sway, KWin, GNOME Shell: the compositor) manages.
managed_windows() {
  if [ -n "${SWAYSOCK:-}" ]; then
    swaymsg -t get_tree -r | grep -c '"pid": [0-9]'
  elif [ "$session" = kwin ]; then
    PYTHONPATH="$root/tests/computer-use" /usr/bin/python3 -c 'import kwin_session; print(len(kwin_session.views()))'
  elif [ "$session" = gnome ]; then
    PYTHONPATH="$root/tests/computer-use" /usr/bin/python3 -c 'import gnome_session; print(len(gnome_session.views()))'
  else
    xprop -root _NET_CLIENT_LIST | grep -o '0x[0-9a-f]*' | wc -l
  fi
}

# The first visible window of process $1.
window_of() { xdotool search --onlyvisible --pid "$1" | head -n1; }

# Median of the numbers on standard input, with two decimals.
median() {
  sort -g | awk '{v[NR] = $1} END {printf "%.2f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}

# Wall time of one run of a command in microseconds, its output discarded. The clock is the
# shell's own, so no helper process is timed with the command.
elapsed_us() {
  local start end
  start=${EPOCHREALTIME//[!0-9]/}
  "$@" >/dev/null 2>&1
  end=${EPOCHREALTIME//[!0-9]/}
  echo $(( end - start ))
}

# The median of the microseconds in a file, in milliseconds.
median_ms_of() { median < "$1" | awk '{printf "%.2f", $1 / 1000}'; }

# Median wall time in milliseconds of $runs runs of a command.
median_ms() {
  for _ in $(seq "$runs"); do elapsed_us "$@"; done > "$work/median_ms"
  median_ms_of "$work/median_ms"
}
