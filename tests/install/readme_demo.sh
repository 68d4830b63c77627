#!/usr/bin/env bash
# The README's first command as a new user runs it, from the source tree: it makes its own quick
# build (build-demo/), and every answer it shows must be a success, the spoken sample coming back
# as text.
# Usage: readme_demo.sh <source dir>
set -uo pipefail
cd "$1"
out=$(bash scripts/demo.sh 2>&1)
status=$?
printf '%s\n' "$out"
fail() { echo "FAILED: $*"; exit 1; }
[ "$status" -eq 0 ] || fail "the demo ended with status $status"
# Each answer is printed after its command line, up to the next empty line.
answer() { printf '%s\n' "$out" | awk -v c="$ dorv-computer-use $1" 'index($0, c) == 1 {on = 1; next} on && $0 == "" {exit} on'; }
# Searched as strings, not through pipes: grep -q stops at its first match, and a writer still
# writing (a window's long list of elements) would die of the closed pipe and fail the check.
for command in apps windows screenshot; do
  reply=$(answer "$command")
  grep -q '"ok" : true' <<< "$reply" || fail "$command answered: $reply"
done
grep -q '"\[0\] ' <<< "$(answer screenshot)" || fail "the screenshot listed no element"
grep -q '"type":"final"' <<< "$out" || fail "dictation gave no final transcript"
echo "the demo showed every answer"
