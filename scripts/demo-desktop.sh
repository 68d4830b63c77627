#!/usr/bin/env bash
# Inside the headless desktop: starts a third-party application, then shows what
# dorv-computer-use answers about it, and what dorv-dictate hears from a spoken sample.
set -uo pipefail
build=${1:-build}
cu="$build/computer-use/dorv-computer-use"

step() { printf '\n$ dorv-computer-use %s\n' "$*"; "$cu" "$@"; }

gtk3-widget-factory >/dev/null 2>&1 &
app=$!
trap 'kill "$app" 2>/dev/null' EXIT

# Wait (at most ten seconds) until its window is managed.
for _ in $(seq 100); do
  xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -q '0x[0-9a-f]' && break
  sleep 0.1
done
sleep 1  # let the accessibility bus learn about the application

step help
step apps
step windows "$app"
step screenshot "$app" --out "$TEST_RUN_DIR/widgets.png" --say "Looking at the widgets"

if [ -x "$build/dictate/dorv-dictate" ] && [ -f scripts/dictate-demo.sh ]; then
  printf '\n$ dorv-dictate (a spoken sample played as the microphone)\n'
  bash scripts/dictate-demo.sh "$build/dictate/dorv-dictate"
fi
