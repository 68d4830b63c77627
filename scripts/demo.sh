#!/usr/bin/env bash
# The main job on the embedded default: a headless desktop with the sample application, the
# helpers run against it, and dictation of a spoken sample.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --demo
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# What the demo runs and nothing more (the programs with their plugins, the sample application):
# the tests and benchmarks are built by the test command.
cmake --build build -j"$(nproc)" --target dorv-computer-use dorv-dictate dorv-sample-app >/dev/null
exec scripts/with-desktop.sh bash scripts/demo-desktop.sh build
